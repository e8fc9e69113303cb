// What other features use of billing: the counter's barcode-scanner detector
// and its scan chime, for screens that take scans too.
export { playScanChime } from './counter/tones';
export { useBarcodeScanDetector } from './counter/useBarcodeScanDetector';
