/* The handle tests and benchmarks drive the page by, as `window.vexa`: live reads of the modules'
   names listed in HANDLE, and the few settings a test may change (SETTABLE). */
import * as dash from './engine/dash.js';
import * as run from './engine/run.js';
import * as bindings from './input/bindings.js';
import * as controls from './input/controls.js';
import * as gamepad from './input/gamepad.js';
import * as keyboard from './menus/keyboard.js';
import * as screens from './menus/screens.js';
import * as ui from './menus/ui.js';
import * as scene from './render/scene.js';
import * as audio from './services/audio.js';
import * as profile from './services/profile.js';
import * as profileKeys from './services/profile-keys.js';
import * as release from './services/release.js';
import * as updater from './services/updater.js';
import * as checkout from './menus/checkout.js';
import * as catalog from './sim/catalog.js';
import * as sim from './sim/run.js';
import * as duel from './sim/dash.js';
import * as progress from './sim/progress.js';

const MODULES = [dash, run, bindings, controls, gamepad, keyboard, screens, ui, scene, audio, profile, profileKeys, release, updater, checkout, catalog, sim, duel, progress];

// What a test may put in place: the frame drawer, the drawn moment's timing, the figure's cells.
const SETTABLE = {
  draw: run.setDraw,
  ahead: (ahead) => run.setFrame({ ahead }),
  hitAt: (hitAt) => run.setFrame({ hitAt }),
  figureCells: scene.setFigureCells,
  update: run.setUpdate,
  showPaid: screens.setShowPaid,
};

export const handle = {};
for (const module of MODULES) {
  for (const name of Object.keys(module)) {
    const set = SETTABLE[name] ?? (() => { throw new TypeError(`vexa.${name} cannot be set`); });
    Object.defineProperty(handle, name, { get: () => module[name], set, enumerable: true });
  }
}
