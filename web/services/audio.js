/* ===== Sound: cues and music synthesised with the Web Audio API ===== */

// Mix levels: the loudest cue on top of the loudest music stays below full scale.
const MUSIC_LEVEL = 0.42;
const CUE_LEVEL = 0.34;
const ATTACK = 0.004;
const SILENT = 0.0001;
const MUSIC_MUTE = 0.06; // s to silence the music when it is switched off or the run pauses
const CROSSFADE = 1.2; // s between the menu and run moods
const LOOKAHEAD = 0.15; // s of music scheduled ahead of the clock
const TICK_MS = 40;
const RESUME_LEAD = 0.03; // s between a restart and its first note
export const STEPS_PER_BAR = 16;
const NOISE_SECONDS = 1;
const NOISE_SEED = 0x5eed;
const CUE_TAIL = 0.01; // s rendered after a cue's last voice ends

/* Cues: each is a list of voices started together (`at` delays one). A voice is an
   oscillator of `wave` gliding from f[0] to f[1] Hz, or filtered noise, with a short
   attack and an exponential decay to silence over `dur` seconds; `gain` is its peak. */
export const cues = {
  jump: [{ wave: 'square', f: [300, 720], dur: 0.14, gain: 0.32, filter: ['lowpass', 3000] }],
  slide: [{ wave: 'noise', filter: ['bandpass', 1400], dur: 0.22, gain: 0.9 }],
  coin: [
    { wave: 'square', f: [988, 988], dur: 0.07, gain: 0.28 },
    { wave: 'square', f: [1319, 1319], at: 0.07, dur: 0.2, gain: 0.28 },
  ],
  shot: [{ wave: 'sawtooth', f: [1400, 260], dur: 0.11, gain: 0.3, filter: ['lowpass', 4000] }],
  rival: [
    { wave: 'noise', filter: ['lowpass', 1600], dur: 0.3, gain: 0.9 },
    { wave: 'triangle', f: [260, 70], dur: 0.28, gain: 0.6 },
  ],
  heart: [
    { wave: 'sawtooth', f: [220, 70], dur: 0.34, gain: 0.45, filter: ['lowpass', 1200] },
    { wave: 'noise', filter: ['lowpass', 700], dur: 0.16, gain: 0.6 },
  ],
  over: [
    { wave: 'triangle', f: [392, 392], dur: 0.2, gain: 0.6 },
    { wave: 'triangle', f: [311, 311], at: 0.18, dur: 0.2, gain: 0.6 },
    { wave: 'triangle', f: [233, 196], at: 0.36, dur: 0.55, gain: 0.6 },
  ],
  best: [
    { wave: 'square', f: [523, 523], dur: 0.12, gain: 0.22 },
    { wave: 'square', f: [659, 659], at: 0.1, dur: 0.12, gain: 0.22 },
    { wave: 'square', f: [784, 784], at: 0.2, dur: 0.12, gain: 0.22 },
    { wave: 'square', f: [1047, 1047], at: 0.3, dur: 0.45, gain: 0.22 },
  ],
  survivor: [
    { wave: 'sawtooth', f: [392, 392], dur: 0.14, gain: 0.2, filter: ['lowpass', 2600] },
    { wave: 'sawtooth', f: [392, 392], at: 0.14, dur: 0.1, gain: 0.2, filter: ['lowpass', 2600] },
    { wave: 'sawtooth', f: [523, 523], at: 0.26, dur: 0.6, gain: 0.2, filter: ['lowpass', 2600] },
    { wave: 'triangle', f: [659, 659], at: 0.26, dur: 0.6, gain: 0.4 },
  ],
  level: [
    { wave: 'triangle', f: [880, 880], dur: 0.1, gain: 0.45 },
    { wave: 'triangle', f: [1175, 1175], at: 0.08, dur: 0.1, gain: 0.45 },
    { wave: 'triangle', f: [1568, 1568], at: 0.16, dur: 0.3, gain: 0.45 },
  ],
  click: [{ wave: 'triangle', f: [1500, 1100], dur: 0.035, gain: 0.35 }],
  // Obstacle warnings: a low tone for the low kind, a high one for the high kind.
  warnLow: [{ wave: 'sine', f: [220, 220], dur: 0.12, gain: 0.7 }],
  warnHigh: [{ wave: 'sine', f: [1320, 1320], dur: 0.12, gain: 0.5 }],
};

/* Music: one mood per map theme and a calmer one for the menus. Patterns are 16 steps
   per bar: a digit is a scale degree above the bar's chord root (for bass and lead),
   "x" a drum hit, "o" a soft one, "." a rest. Bars take the next chord and pattern in turn. */
export const moods = {
  menu: {
    bpm: 80, root: 45, scale: [0, 2, 3, 5, 7, 9, 10], chords: [0, 5, 3, -2], lead: 'triangle', sparkle: 0.1,
    bass: ['0.......0...4...'], melody: ['0...2...4...2...', '4...2...1...0...'],
    kick: 'x.......x.......', snare: '................', hat: '....o.......o...',
  },
  'Neon Mesa': {
    bpm: 112, root: 45, scale: [0, 2, 3, 5, 7, 8, 10], chords: [0, -4, -7, -2], lead: 'square', sparkle: 0.15,
    bass: ['0.0.0.0.0.0.0.4.'], melody: ['0.2.4.2.7.4.2.4.', '4...2...0...2.4.'],
    kick: 'x...x...x...x...', snare: '....x.......x...', hat: '..o...o...o...o.',
  },
  'Frost Circuit': {
    bpm: 124, root: 50, scale: [0, 2, 4, 7, 9], chords: [0, 5, -3, 7], lead: 'triangle', sparkle: 0.25,
    bass: ['0...0...0..20...'], melody: ['02340234', '4.3.2.1.0.1.2.3.'].map((p) => p.padEnd(16, '.')),
    kick: 'x.....x...x.....', snare: '....x.......x...', hat: 'o.o.o.o.o.o.o.o.',
  },
  'Ember Wilds': {
    bpm: 140, root: 40, scale: [0, 1, 3, 5, 7, 8, 10], chords: [0, 1, 0, -2], lead: 'sawtooth', sparkle: 0.1,
    bass: ['00.00.0.00.00.3.'], melody: ['0..1..3.4..3..1.', '7.6.4.3.4.......'],
    kick: 'x..x..x.x..x..x.', snare: '....x.......x..o', hat: 'xoxoxoxoxoxoxoxo',
  },
  'Moon Gardens': {
    bpm: 96, root: 43, scale: [0, 2, 4, 6, 7, 9, 11], chords: [0, 2, -3, -5], lead: 'triangle', sparkle: 0.3,
    bass: ['0.......4.......'], melody: ['0.4.7.4.9.7.4.2.', '2.4.6.4.2.......'],
    kick: 'x.........x.....', snare: '........o.......', hat: '..o...o...o...o.',
  },
};

// How each part of a mood sounds; lead takes its wave from the mood.
const instruments = {
  bass: { wave: 'triangle', octave: 0, steps: 2, gain: 0.55, filter: ['lowpass', 900] },
  melody: { octave: 2, steps: 1, gain: 0.14, filter: ['lowpass', 2400] },
  kick: { wave: 'sine', f: [150, 42], dur: 0.24, gain: 0.75 },
  snare: { wave: 'noise', filter: ['highpass', 1500], dur: 0.14, gain: 0.35 },
  hat: { wave: 'noise', filter: ['highpass', 7000], dur: 0.04, gain: 0.22 },
};
const DRUMS = ['kick', 'snare', 'hat'];
const DRUM_VELOCITY = { x: 1, o: 0.5 };
const SPARKLE_GAIN = 0.5;

// A small seeded generator (mulberry32): the same seed gives the same music.
export function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const noiseBuffers = new WeakMap();

// One second of white noise per context, the same samples every time.
function noiseBuffer(ac) {
  let buffer = noiseBuffers.get(ac);
  if (!buffer) {
    buffer = ac.createBuffer(1, Math.round(ac.sampleRate * NOISE_SECONDS), ac.sampleRate);
    const rand = seeded(NOISE_SEED);
    const data = buffer.getChannelData(0);
    for (let i = 0; i < data.length; i++) data[i] = rand() * 2 - 1;
    noiseBuffers.set(ac, buffer);
  }
  return buffer;
}

// Schedules one voice into `out` at time `when` (seconds of the context's clock).
function voice(ac, out, v, when) {
  const t = when + (v.at || 0);
  let source;
  if (v.wave === 'noise') {
    source = ac.createBufferSource();
    source.buffer = noiseBuffer(ac);
  } else {
    source = ac.createOscillator();
    source.type = v.wave;
    source.frequency.setValueAtTime(v.f[0], t);
    if (v.f[1] !== v.f[0]) source.frequency.exponentialRampToValueAtTime(v.f[1], t + v.dur);
  }
  const envelope = ac.createGain();
  envelope.gain.setValueAtTime(0, t);
  envelope.gain.linearRampToValueAtTime(v.gain, t + ATTACK);
  envelope.gain.exponentialRampToValueAtTime(SILENT, t + v.dur);
  envelope.gain.setValueAtTime(0, t + v.dur);
  let head = source;
  if (v.filter) {
    const filter = ac.createBiquadFilter();
    [filter.type] = v.filter;
    filter.frequency.value = v.filter[1];
    source.connect(filter);
    head = filter;
  }
  head.connect(envelope).connect(out);
  source.start(t);
  source.stop(t + v.dur);
}

// Schedules the cue `name` into `out` at time `when`.
export function scheduleCue(ac, out, name, when) {
  for (const v of cues[name]) voice(ac, out, v, when);
}

const midiHz = (note) => 440 * 2 ** ((note - 69) / 12);
export const stepSeconds = (mood) => 60 / mood.bpm / 4;

function degreeNote(mood, chord, degree) {
  const n = mood.scale.length;
  return mood.root + chord + mood.scale[degree % n] + 12 * Math.floor(degree / n);
}

// Schedules step `step` of `mood` into `out` at time `when`; `rand` varies hats and ornaments.
export function scheduleStep(ac, out, mood, step, when, rand) {
  const bar = Math.floor(step / STEPS_PER_BAR);
  const i = step % STEPS_PER_BAR;
  const chord = mood.chords[bar % mood.chords.length];
  for (const part of ['bass', 'melody']) {
    const patterns = mood[part];
    const mark = patterns[bar % patterns.length][i];
    if (mark === '.') continue;
    const ins = instruments[part];
    const hz = midiHz(degreeNote(mood, chord, Number(mark)) + 12 * ins.octave);
    const note = { wave: ins.wave || mood.lead, f: [hz, hz], dur: stepSeconds(mood) * ins.steps, gain: ins.gain, filter: ins.filter };
    voice(ac, out, note, when);
    if (part === 'melody' && rand() < mood.sparkle) {
      voice(ac, out, { ...note, f: [hz * 2, hz * 2], gain: ins.gain * SPARKLE_GAIN, at: stepSeconds(mood) / 2 }, when);
    }
  }
  for (const drum of DRUMS) {
    const velocity = DRUM_VELOCITY[mood[drum][i]];
    if (!velocity) continue;
    const ins = instruments[drum];
    const swing = drum === 'hat' ? 0.7 + 0.3 * rand() : 1;
    voice(ac, out, { ...ins, gain: ins.gain * velocity * swing }, when);
  }
}

// The output chain of a context: cues and music each through their own level into the output.
export function mixer(ac) {
  const bus = (level) => {
    const gain = ac.createGain();
    gain.gain.value = level;
    gain.connect(ac.destination);
    return gain;
  };
  return { music: bus(MUSIC_LEVEL), cues: bus(CUE_LEVEL) };
}

/* ----- The page's live audio ----- */
export const audio = {
  ac: null, mix: null, failed: false, rendered: {},
  music: true, effects: true, held: false, mood: null,
  tracks: [], timer: 0, rand: seeded(Math.random() * 2 ** 32),
};

// Creates or resumes the context; browsers allow that only inside a key, pointer or pad press.
export function unlockAudio() {
  if (audio.failed) return;
  if (!audio.ac) {
    const Context = window.AudioContext || window.webkitAudioContext;
    try {
      audio.ac = new Context();
      audio.mix = mixer(audio.ac);
      renderCues(audio.ac);
    } catch {
      // No audio output or no Web Audio: the game plays on silently.
      audio.failed = true;
      audio.ac = null;
      return;
    }
    refreshMusic();
  }
  if (audio.ac.state !== 'running') audio.ac.resume().catch(() => {});
}

// Renders every cue once into a buffer for the live context. A buffer plays
// whole however late the audio thread takes it up; voices scheduled on the
// clock would already have ended when the output has rendered ahead of what
// the page read (a large output buffer, a busy machine). Until a cue's buffer
// is ready, its voices play live.
function renderCues(ac) {
  const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
  if (!Offline) return;
  for (const [name, voices] of Object.entries(cues)) {
    const seconds = Math.max(...voices.map((v) => (v.at || 0) + v.dur)) + CUE_TAIL;
    try {
      const oc = new Offline(1, Math.ceil(ac.sampleRate * seconds), ac.sampleRate);
      scheduleCue(oc, oc.destination, name, 0);
      oc.startRendering().then((buffer) => { audio.rendered[name] = buffer; }, () => {});
    } catch {
      // No offline rendering: this cue keeps playing live.
    }
  }
}

// Plays the cue `name` into `out` after `delay` seconds.
function playCue(name, delay, out) {
  const when = audio.ac.currentTime + delay;
  const buffer = audio.rendered[name];
  if (!buffer) {
    scheduleCue(audio.ac, out, name, when);
    return;
  }
  const source = audio.ac.createBufferSource();
  source.buffer = buffer;
  source.connect(out);
  source.start(when);
}

// Plays the cue `name` after `delay` seconds when sound effects are on.
export function sound(name, delay = 0) {
  if (audio.ac && audio.effects) playCue(name, delay, audio.mix.cues);
}

// Plays the warning cue `name` at once, panned to `pan` (-1 left to 1 right). Its own setting
// decides, not the effects switch: a player may want the warnings alone.
export function warn(name, pan) {
  if (!audio.ac) return;
  const panner = new StereoPannerNode(audio.ac, { pan });
  panner.connect(audio.mix.cues);
  playCue(name, 0, panner);
}

// Chooses the music: a mood's name, or null for none.
export function playMusic(mood) {
  audio.mood = mood;
  refreshMusic();
}

// Holds the music while a run is paused; releasing it resumes the same track.
export function holdMusic(held) {
  audio.held = held;
  refreshMusic();
}

// Takes the player's two sound settings.
export function soundSettings(music, effects) {
  audio.music = music;
  audio.effects = effects;
  refreshMusic();
}

export const musicAudible = () => audio.music && !audio.held && audio.mood !== null;

function newTrack(mood, level) {
  const gain = audio.ac.createGain();
  gain.gain.value = level;
  gain.connect(audio.mix.music);
  return { mood, gain, step: 0, next: audio.ac.currentTime + RESUME_LEAD, until: Infinity };
}

// Brings the music in line with the setting, the hold and the chosen mood.
function refreshMusic() {
  const ac = audio.ac;
  if (!ac) return;
  const now = ac.currentTime;
  const level = audio.mix.music.gain;
  const audible = musicAudible();
  level.cancelScheduledValues(now);
  level.setValueAtTime(level.value, now);
  level.linearRampToValueAtTime(audible ? MUSIC_LEVEL : 0, now + MUSIC_MUTE);
  const current = audio.tracks.find((t) => t.until === Infinity);
  if (audio.mood === null || !audible) {
    clearInterval(audio.timer);
    audio.timer = 0;
  }
  if (audio.mood !== null && current?.mood !== audio.mood) {
    // Silent changes cut; audible ones crossfade.
    if (!audible) dropTracks(audio.tracks);
    for (const old of audio.tracks) fadeOut(old, now);
    audio.tracks.push(newTrack(audio.mood, audible && current ? 0 : 1));
    if (audible && current) audio.tracks.at(-1).gain.gain.linearRampToValueAtTime(1, now + CROSSFADE);
  }
  if (audible && !audio.timer) {
    for (const t of audio.tracks) t.next = Math.max(t.next, now + RESUME_LEAD);
    audio.timer = setInterval(scheduleMusic, TICK_MS);
    scheduleMusic();
  }
}

function fadeOut(track, now) {
  if (track.until !== Infinity) return;
  track.until = now + CROSSFADE;
  track.gain.gain.cancelScheduledValues(now);
  track.gain.gain.setValueAtTime(track.gain.gain.value, now);
  track.gain.gain.linearRampToValueAtTime(0, track.until);
}

function dropTracks(tracks) {
  for (const t of tracks) t.gain.disconnect();
  audio.tracks = audio.tracks.filter((t) => !tracks.includes(t));
}

// The sequencer's tick: schedules every live track's steps up to the look-ahead horizon.
function scheduleMusic() {
  const ac = audio.ac;
  const horizon = ac.currentTime + LOOKAHEAD;
  for (const track of audio.tracks) {
    const mood = moods[track.mood];
    while (track.next < horizon && track.next < track.until) {
      scheduleStep(ac, track.gain, mood, track.step, track.next, audio.rand);
      track.step += 1;
      track.next += stepSeconds(mood);
    }
  }
  dropTracks(audio.tracks.filter((t) => t.until <= ac.currentTime));
}

// Presses that grant no activation (a lone modifier key) would only meet a refusal.
function onPress() {
  if (navigator.userActivation?.isActive !== false) unlockAudio();
}

// The first press that grants activation starts the audio.
export function unlockOnGesture() {
  addEventListener('keydown', onPress, true);
  addEventListener('pointerdown', onPress, true);
}
