// Multi-counter sharing and phone pairing as the rest of the page sees them.
export { serverAddress, LAN_PORT, linkActiveText, rotateFailureText, switchFailureText, switchSuccessText, type SwitchAction } from './pairing';
export { loadLanInfo, regenerateLanToken, type LanInfo } from './lanData';
export { QUICK_PREFIXES, SWITCH_ADDRESS_START, testOrSwitch, type SwitchOutcome } from './switchCounter';
