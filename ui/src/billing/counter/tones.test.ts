// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** A Web Audio stand-in that records what each sound schedules. */
class FakeParam {
  events: [string, number, number][] = [];
  setValueAtTime(value: number, time: number) { this.events.push(['set', value, time]); }
  linearRampToValueAtTime(value: number, time: number) { this.events.push(['linear', value, time]); }
  exponentialRampToValueAtTime(value: number, time: number) { this.events.push(['exp', value, time]); }
}

interface Voice { type: string; frequency: FakeParam; gain: FakeParam; start?: number; stop?: number; }

class FakeAudioContext {
  static instances: FakeAudioContext[] = [];
  static failNextOscillator = false;
  state: AudioContextState = 'running';
  currentTime = 2;
  destination = {};
  voices: Voice[] = [];
  resume = vi.fn(async () => { this.state = 'running'; });
  constructor() { FakeAudioContext.instances.push(this); }
  createGain() {
    const node = { gain: new FakeParam(), connect: vi.fn() };
    return node;
  }
  createOscillator() {
    if (FakeAudioContext.failNextOscillator) {
      FakeAudioContext.failNextOscillator = false;
      throw new Error('no audio device');
    }
    const ctx = this;
    const voice: Voice = { type: 'sine', frequency: new FakeParam(), gain: new FakeParam() };
    return {
      frequency: voice.frequency,
      set type(t: string) { voice.type = t; },
      connect(gainNode: { gain: FakeParam }) { voice.gain = gainNode.gain; ctx.voices.push(voice); },
      start(t: number) { voice.start = t; },
      stop(t: number) { voice.stop = t; },
    };
  }
}

const near = (n: number) => expect.closeTo(n, 9);
const allVoices = () => FakeAudioContext.instances.flatMap((c) => c.voices);
const summary = (v: Voice) => [v.type, v.frequency.events[0][1], v.start, v.stop];

async function loadTones(stored?: string) {
  vi.resetModules();
  localStorage.clear();
  if (stored !== undefined) localStorage.setItem('tarvenix_audio_volume', stored);
  return import('./tones');
}

beforeEach(() => {
  FakeAudioContext.instances = [];
  vi.stubGlobal('AudioContext', FakeAudioContext);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('master volume', () => {
  it.each([
    [undefined, 0.75],
    ['0.4', 0.4],
    ['0', 0],
    ['1', 1],
    ['abc', 0.75],
    ['2', 0.75],
    ['', 0.75],
  ])('a stored %j gives %s at page start', async (stored, volume) => {
    const tones = await loadTones(stored);
    expect(tones.getAudioVolume()).toBe(volume);
  });

  it('keeps 0.75 when storage refuses', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('SecurityError');
    });
    const tones = await loadTones();
    expect(tones.getAudioVolume()).toBe(0.75);
  });

  it.each([
    [1.7, 1],
    [-1, 0],
    [0.3, 0.3],
  ])('setAudioVolume(%s) keeps and stores %s', async (value, kept) => {
    const tones = await loadTones();
    tones.setAudioVolume(value);
    expect(tones.getAudioVolume()).toBe(kept);
    expect(localStorage.getItem('tarvenix_audio_volume')).toBe(String(kept));
  });

  it('at volume 0 plays nothing and needs no audio context', async () => {
    const tones = await loadTones('0');
    tones.playTone('success');
    tones.playTone('cash_register');
    tones.playScanChime();
    tones.playCashRegister();
    tones.playErrorBuzz();
    expect(FakeAudioContext.instances).toEqual([]);
  });
});

describe('sounds', () => {
  it('plays a tone with its envelope at loudness times volume', async () => {
    const tones = await loadTones('0.5');
    tones.playTone('success');
    const [voice] = allVoices();
    expect(voice.type).toBe('sine');
    expect(voice.frequency.events).toEqual([['set', 1760, 2]]);
    expect(voice.gain.events).toEqual([
      ['set', 0, 2],
      ['linear', near(0.175), near(2.008)],
      ['exp', 0.001, near(2.09)],
    ]);
    expect([voice.start, voice.stop]).toEqual([2, near(2.1)]);
  });

  it.each([
    ['error', 'sawtooth', 280],
    ['double_buzz', 'square', 220],
    ['no_such_tone', 'sine', 1760],
    [undefined, 'sine', 1760],
  ])('playTone(%j) plays a %s of %i Hz', async (name, wave, frequency) => {
    const tones = await loadTones();
    tones.playTone(name);
    expect(allVoices().map((v) => [v.type, v.frequency.events[0][1]])).toEqual([[wave, frequency]]);
  });

  it('plays the two-note cash register, the second note 70 ms later', async () => {
    const tones = await loadTones('1');
    tones.playTone('cash_register');
    const voices = allVoices();
    expect(voices.map(summary)).toEqual([
      ['triangle', 987, 2, near(2.13)],
      ['triangle', 1318, near(2.07), near(2.23)],
    ]);
    expect(voices[1].gain.events[1]).toEqual(['linear', near(0.33), near(2.078)]);
  });

  it('glides the cart-clear sound from 880 Hz down to 330 Hz', async () => {
    const tones = await loadTones('1');
    tones.playTone('cart_clear');
    const [voice] = allVoices();
    expect(voice.frequency.events).toEqual([['set', 880, 2], ['exp', 330, near(2.12)]]);
  });

  it('chimes a scan in three voices', async () => {
    const tones = await loadTones('1');
    tones.playScanChime();
    expect(allVoices().map(summary)).toEqual([
      ['sine', 1760, 2, near(2.07)],
      ['sine', 3520, 2, near(2.055)],
      ['sine', 2200, near(2.048), near(2.075)],
    ]);
    expect(allVoices()[2].gain.events[1]).toEqual(['linear', near(0.342), near(2.053)]);
  });

  it('falls back to the plain scan tone when the chime cannot start', async () => {
    const tones = await loadTones('1');
    FakeAudioContext.failNextOscillator = true;
    tones.playScanChime();
    expect(allVoices().map((v) => v.frequency.events[0][1])).toEqual([1850]);
  });

  it('buzzes twice, 160 ms apart', async () => {
    vi.useFakeTimers();
    const tones = await loadTones();
    tones.playErrorBuzz();
    expect(allVoices()).toHaveLength(1);
    vi.advanceTimersByTime(159);
    expect(allVoices()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(allVoices().map((v) => v.type)).toEqual(['sawtooth', 'sawtooth']);
  });

  it('logs a failing tone and carries on', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const tones = await loadTones();
    FakeAudioContext.failNextOscillator = true;
    expect(() => tones.playTone('info')).not.toThrow();
    expect(warn).toHaveBeenCalledWith('Audio feedback error:', expect.any(Error));
  });
});

describe('the shared audio context', () => {
  it('is made once, resumed when suspended and remade when closed', async () => {
    const tones = await loadTones();
    tones.playTone('info');
    tones.playTone('info');
    expect(FakeAudioContext.instances).toHaveLength(1);

    const [ctx] = FakeAudioContext.instances;
    ctx.state = 'suspended';
    tones.resumeAudioContext();
    expect(ctx.resume).toHaveBeenCalledTimes(1);

    ctx.state = 'closed';
    tones.playTone('info');
    expect(FakeAudioContext.instances).toHaveLength(2);
  });

  it('stays quiet without Web Audio', async () => {
    vi.stubGlobal('AudioContext', undefined);
    const tones = await loadTones();
    expect(() => {
      tones.resumeAudioContext();
      tones.playScanChime();
      tones.playTone('success');
    }).not.toThrow();
  });
});
