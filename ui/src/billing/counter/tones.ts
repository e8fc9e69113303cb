// Short synthesized sounds of the counter (scan beep, error buzz, cash
// register) through one shared Web Audio context and one master volume that
// the page remembers in local storage.

export type ToneName =
  | 'success'
  | 'error'
  | 'info'
  | 'scan'
  | 'chirp'
  | 'double_buzz'
  | 'item_added'
  | 'quantity_bump';

export interface Tone {
  frequency: number;
  duration: number;
  wave: OscillatorType;
  loudness: number;
}

export const TONES: Readonly<Record<ToneName, Tone>> = Object.freeze({
  success: { frequency: 1760, duration: 0.09, wave: 'sine', loudness: 0.35 },
  error: { frequency: 280, duration: 0.25, wave: 'sawtooth', loudness: 0.25 },
  info: { frequency: 980, duration: 0.08, wave: 'sine', loudness: 0.25 },
  scan: { frequency: 1850, duration: 0.065, wave: 'sine', loudness: 0.4 },
  chirp: { frequency: 2200, duration: 0.07, wave: 'sine', loudness: 0.35 },
  double_buzz: { frequency: 220, duration: 0.15, wave: 'square', loudness: 0.25 },
  item_added: { frequency: 1560, duration: 0.06, wave: 'sine', loudness: 0.3 },
  quantity_bump: { frequency: 1320, duration: 0.04, wave: 'sine', loudness: 0.25 },
});

export const AUDIO_VOLUME_KEY = 'tarvenix_audio_volume';
const DEFAULT_VOLUME = 0.75;
const ERROR_BUZZ_REPEAT_MS = 160;

function storage(): Storage | undefined {
  try {
    return typeof localStorage === 'undefined' ? undefined : localStorage;
  } catch {
    return undefined; // storage refused by the web view
  }
}

function readStoredVolume(): number {
  try {
    const raw = storage()?.getItem(AUDIO_VOLUME_KEY);
    if (raw === null || raw === undefined || raw.trim() === '') return DEFAULT_VOLUME;
    const value = Number(raw);
    return Number.isFinite(value) && value >= 0 && value <= 1 ? value : DEFAULT_VOLUME;
  } catch {
    return DEFAULT_VOLUME;
  }
}

let volume = readStoredVolume();

/** The master volume, 0 to 1. */
export function getAudioVolume(): number {
  return volume;
}

/** Sets and remembers the master volume, clamped to 0..1; 0 silences every sound. */
export function setAudioVolume(value: number): void {
  const n = Number(value);
  volume = Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : 0;
  try {
    storage()?.setItem(AUDIO_VOLUME_KEY, String(volume));
  } catch {
    // The volume still applies for this session.
  }
}

type AudioContextConstructor = new () => AudioContext;

let sharedContext: AudioContext | null = null;

/** The page's one audio context, made on first use and resumed when suspended; null without Web Audio. */
function audioContext(): AudioContext | null {
  if (!sharedContext || sharedContext.state === 'closed') {
    const scope = globalThis as unknown as { AudioContext?: AudioContextConstructor; webkitAudioContext?: AudioContextConstructor };
    const Constructor = scope.AudioContext ?? scope.webkitAudioContext;
    if (!Constructor) return null;
    sharedContext = new Constructor();
  }
  if (sharedContext.state === 'suspended') sharedContext.resume().catch(() => {});
  return sharedContext;
}

/** Makes sure the audio context exists and runs, so that a coming sound is heard. */
export function resumeAudioContext(): void {
  try {
    audioContext();
  } catch {
    // No sound is better than a broken counter.
  }
}

/** One oscillator through its own gain envelope: 0, a linear rise to the peak, an exponential fall to 0.001. Times in seconds from `t0`. */
interface Voice {
  wave: OscillatorType;
  frequency: number;
  start: number;
  peak: number;
  peakAt: number;
  silentAt: number;
  stopAt: number;
  glideTo?: { frequency: number; at: number };
}

function playVoice(ctx: AudioContext, t0: number, voice: Voice): void {
  const oscillator = ctx.createOscillator();
  const gain = ctx.createGain();
  oscillator.type = voice.wave;
  oscillator.frequency.setValueAtTime(voice.frequency, t0 + voice.start);
  if (voice.glideTo) oscillator.frequency.exponentialRampToValueAtTime(voice.glideTo.frequency, t0 + voice.glideTo.at);
  gain.gain.setValueAtTime(0, t0 + voice.start);
  gain.gain.linearRampToValueAtTime(voice.peak, t0 + voice.peakAt);
  gain.gain.exponentialRampToValueAtTime(0.001, t0 + voice.silentAt);
  oscillator.connect(gain);
  gain.connect(ctx.destination);
  oscillator.start(t0 + voice.start);
  oscillator.stop(t0 + voice.stopAt);
}

/** Plays voices together; throws when the audio engine refuses. */
function playVoices(voices: (level: number) => Voice[]): void {
  const ctx = audioContext();
  if (!ctx) return;
  const t0 = ctx.currentTime;
  for (const voice of voices(volume)) playVoice(ctx, t0, voice);
}

function playSingleTone(tone: Tone): void {
  try {
    playVoices((level) => [{
      wave: tone.wave, frequency: tone.frequency, start: 0,
      peak: tone.loudness * level, peakAt: 0.008, silentAt: tone.duration, stopAt: tone.duration + 0.01,
    }]);
  } catch (error) {
    console.warn('Audio feedback error:', error);
  }
}

/** Composite sounds fail silently. */
function playComposite(voices: (level: number) => Voice[]): void {
  if (volume <= 0) return;
  try {
    playVoices(voices);
  } catch {
    // No sound is better than a broken counter.
  }
}

/** The two-note cash-register sound. */
export function playCashRegister(): void {
  playComposite((level) => {
    const a = 0.3 * level;
    return [
      { wave: 'triangle', frequency: 987, start: 0, peak: a, peakAt: 0.008, silentAt: 0.12, stopAt: 0.13 },
      { wave: 'triangle', frequency: 1318, start: 0.07, peak: 1.1 * a, peakAt: 0.078, silentAt: 0.22, stopAt: 0.23 },
    ];
  });
}

function playCartClear(): void {
  playComposite((level) => [{
    wave: 'sine', frequency: 880, start: 0, peak: 0.22 * level, peakAt: 0.006, silentAt: 0.13, stopAt: 0.14,
    glideTo: { frequency: 330, at: 0.12 },
  }]);
}

/** Plays a named tone; "cash_register" and "cart_clear" play their composite sounds, unknown names "success". */
export function playTone(name: string = 'success'): void {
  if (volume <= 0) return;
  if (name === 'cash_register') return playCashRegister();
  if (name === 'cart_clear') return playCartClear();
  playSingleTone(Object.hasOwn(TONES, name) ? TONES[name as ToneName] : TONES.success);
}

/** The scanner chime: 1760 Hz with a 3520 Hz overtone, then a 2200 Hz blip 48 ms later; the plain scan tone when that fails. */
export function playScanChime(): void {
  if (volume <= 0) return;
  try {
    playVoices((level) => {
      const a = 0.38 * level;
      return [
        { wave: 'sine', frequency: 1760, start: 0, peak: a, peakAt: 0.006, silentAt: 0.065, stopAt: 0.07 },
        { wave: 'sine', frequency: 3520, start: 0, peak: 0.18 * a, peakAt: 0.005, silentAt: 0.05, stopAt: 0.055 },
      ];
    });
  } catch {
    playTone('scan');
    return;
  }
  playComposite((level) => [
    { wave: 'sine', frequency: 2200, start: 0.048, peak: 0.9 * 0.38 * level, peakAt: 0.053, silentAt: 0.07, stopAt: 0.075 },
  ]);
}

/** The error tone twice, 160 ms apart. */
export function playErrorBuzz(): void {
  playTone('error');
  setTimeout(() => playTone('error'), ERROR_BUZZ_REPEAT_MS);
}
