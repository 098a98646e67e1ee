/* The handle tests and benchmarks drive the page by, `window.vexa`: live reads of the simulation's
   modules whole and of the names HANDLE lists from the others; the few SETTABLE names take a
   replacement, any other write throws. */
import * as run from './engine/run.js';
import * as gamepad from './input/gamepad.js';
import * as checkout from './menus/checkout.js';
import * as screens from './menus/screens.js';
import * as ui from './menus/ui.js';
import * as scene from './render/scene.js';
import * as audio from './services/audio.js';
import * as profile from './services/profile.js';
import * as updater from './services/updater.js';
import * as catalog from './sim/catalog.js';
import * as sim from './sim/run.js';
import * as ghosts from './sim/dash.js';
import * as progress from './sim/progress.js';

// The rules, whole: their functions and tunables.
const SIMULATION = [sim, ghosts, progress, catalog];

// From the page's other modules, what the suites drive and read.
const HANDLE = [
  [run, ['start', 'leave', 'end', 'jump', 'slide', 'shoot', 'togglePause', 'game', 'duel', 'update', 'loop', 'draw', 'spawn',
    'raf', 'last', 'carry', 'ahead', 'hitAt', 'panelAt', 'canvas', 'ctx', 'eventEffects', 'DEATH_HOLD_MS', 'REACTION_TIME']],
  [profile, ['save', 'persist']],
  [ui, ['$', 'view', 'cover', 'toast', 'refuse']],
  [screens, ['showPaid', 'paidToasts', 'renderMissions', 'renderEvents', 'reducedMotion']],
  [scene, ['drawFigure', 'figureCells', 'sprites', 'vexaRaptor', 'rivalColours', 'GHOST', 'POSES']],
  [audio, ['audio', 'sound', 'soundSettings', 'holdMusic', 'musicAudible', 'cues', 'moods', 'mixer', 'seeded', 'scheduleCue',
    'scheduleStep', 'stepSeconds', 'STEPS_PER_BAR']],
  [gamepad, ['padControls', 'padFrame']],
  [checkout, ['stripeProducts']],
  [updater, ['checkForUpdate']],
];

// What a test may put in place: the loop's step and frame drawer, the drawn moment's timing, the
// figure's cells, where payments are shown.
const SETTABLE = {
  update: run.setUpdate,
  draw: run.setDraw,
  ahead: (ahead) => run.setFrame({ ahead }),
  hitAt: (hitAt) => run.setFrame({ hitAt }),
  figureCells: scene.setFigureCells,
  showPaid: screens.setShowPaid,
};

const entries = [...SIMULATION.map((module) => [module, Object.keys(module)]), ...HANDLE];

export const handle = {};
for (const [module, names] of entries) {
  for (const name of names) {
    if (!(name in module)) throw new Error(`the handle names ${name}, which its module lacks`);
    const set = SETTABLE[name] ?? (() => { throw new TypeError(`vexa.${name} cannot be set`); });
    Object.defineProperty(handle, name, { get: () => module[name], set, enumerable: true });
  }
}
