/* ===== 1V1 DASH: the ghost beside the run, the result between them, codes to share ===== */

import { duel, game, start } from './run.js';
import { $, refuse, setLayer, toast } from '../menus/ui.js';
import { save } from '../services/profile.js';
import { skins } from '../sim/catalog.js';
import { CODE_MAX, dashRun, decodeGhost, encodeGhost, ghostOf, keepGhost, loadableGhosts, newTape, outlasts, reachesEnd, stepCourse, stepGhost } from '../sim/dash.js';
import { PX_PER_METRE, RUNNER_X } from '../sim/run.js';

const FIRST_DASH_TITLE = "FIRST RUN ON TODAY'S COURSE";
const GHOST_REFUSALS = {
  long: 'Ghost code too long',
  malformed: 'Not a ghost code',
  version: 'Ghost code from another version of the game',
  name: 'Ghost code refused: its name holds markup',
  replay: 'Ghost code does not replay to its end',
};

const skinNumber = () => Math.max(0, skins.findIndex((s) => s.n === save.skin));

// The ghost a code gives, checked to the end of its replay, or `{ refused }` naming why not.
function readGhost(code) {
  const ghost = decodeGhost(code);
  if (ghost.refused) return ghost;
  if (ghost.skin >= skins.length) return { refused: 'malformed' };
  return reachesEnd(ghost) ? ghost : { refused: 'replay' };
}

// The best ghost kept for the course of `seed`, or null; one that no longer replays is dropped
// (the profile is written with the run's end).
function keptGhost(seed) {
  const codes = loadableGhosts(save.ghosts);
  const code = codes.find((c) => decodeGhost(c).seed === seed);
  const ghost = code ? readGhost(code) : null;
  if (ghost?.refused) save.ghosts = codes.filter((c) => c !== code);
  return ghost && !ghost.refused ? ghost : null;
}

// Seeds the new dash in `game` and sets up its tape and its ghost: `rival`, else the kept one.
export function newDuel(seed, rival) {
  game.rng = seed >>> 0;
  const ghost = rival ?? keptGhost(seed >>> 0);
  return {
    seed: seed >>> 0, tape: newTape(), code: null,
    rival: ghost && { ghost, code: encodeGhost(ghost), g: dashRun(ghost.seed, null), tape: newTape(ghost.inputs) },
  };
}

// Once the dash is over the ghost runs on, as the HUD's lead says, until it falls or is out of view.
const GHOST_GONE = 100;

export function runGhostOn() {
  const rival = duel?.rival;
  if (!rival || rival.g.over || RUNNER_X + (rival.g.score - game.score) * PX_PER_METRE > innerWidth + GHOST_GONE) return;
  stepGhost(rival.g, rival.tape);
}

// The ghost steps first, with the run's step still to come, so both stand at the same step.
export function stepDuel(dt) {
  const { rival } = duel;
  if (rival) stepGhost(rival.g, rival.tape);
  return stepCourse(game, duel.tape, dt);
}

// The ghost's lead in whole metres; once the run is over, the lead the ghost ends with.
export function leadText(g) {
  const rival = duel?.rival;
  if (!rival) return '';
  const ghostAt = g.over && !rival.g.over ? rival.ghost.distance : Math.floor(rival.g.score);
  const lead = ghostAt - Math.floor(g.score);
  return `GHOST ${lead > 0 ? '+' : lead < 0 ? '−' : ''}${Math.abs(lead)} m`;
}

// Who took the course, by the steps each lasted, and by how much; a dash that ends on the ghost's
// own step is a dead heat. Lasting longer by less than a whole metre shows as such, never as 0 m.
export function duelOutcome(r) {
  const ghost = duel?.rival?.ghost;
  if (!ghost) return { title: FIRST_DASH_TITLE, margin: '' };
  const mine = { steps: duel.tape.steps };
  if (!outlasts(mine, ghost) && !outlasts(ghost, mine)) return { title: 'DEAD HEAT', margin: '' };
  const metres = Math.abs(r.distance - ghost.distance);
  return { title: outlasts(mine, ghost) ? 'YOU WIN' : 'GHOST WINS', margin: metres > 0 ? `BY ${metres} m` : 'BY LESS THAN 1 m' };
}

// The ended dash becomes a code; it and the ghost it raced are kept when each is the best on its course.
export function keepDash() {
  const own = ghostOf(duel.seed, game, duel.tape, skinNumber(), save.clan);
  const code = encodeGhost(own);
  duel.code = code.length <= CODE_MAX ? code : null;
  let codes = loadableGhosts(save.ghosts);
  if (duel.rival) codes = keepGhost(codes, duel.rival.code, duel.rival.ghost);
  if (duel.code) codes = keepGhost(codes, duel.code, own);
  save.ghosts = codes;
}

export function showDuelResult(r) {
  const dash = r.mode === 'duel' && Boolean(duel);
  $('#margin').textContent = dash ? duelOutcome(r).margin : '';
  $('#share').classList.toggle('hidden', !dash);
  $('#ghostCode').classList.add('hidden');
}

// Through the clipboard where the page may write it; else the code shows selected, to copy by hand.
async function copyGhostCode() {
  if (!duel) return;
  if (!duel.code) {
    refuse('This dash is too long to share');
    return;
  }
  try {
    await navigator.clipboard.writeText(duel.code);
    toast('Ghost code copied');
  } catch {
    const field = $('#ghostCode');
    field.value = duel.code;
    field.classList.remove('hidden');
    field.focus();
    field.select();
    toast('Copy the selected ghost code');
  }
}

// Where reading the clipboard is already granted, its text fills the empty field; else nothing happens.
async function pasteIfGranted(field) {
  try {
    const { state } = await navigator.permissions.query({ name: 'clipboard-read' });
    if (state === 'granted' && !field.value) field.value = (await navigator.clipboard.readText()).trim();
  } catch {
    // No permission to ask about: the player pastes by hand.
  }
}

function openRace() {
  const field = $('#raceCodeText');
  field.value = '';
  setLayer($('#raceDialog'), true, field);
  pasteIfGranted(field);
}

const closeRace = () => setLayer($('#raceDialog'), false, $('#raceCode'));

// A code that cannot be raced is refused with a toast and changes nothing.
function raceCode() {
  const ghost = readGhost($('#raceCodeText').value);
  if (ghost.refused) {
    refuse(GHOST_REFUSALS[ghost.refused]);
    return;
  }
  closeRace();
  start('duel', ghost.seed, ghost);
}

export function bindDuel() {
  $('#raceCode').onclick = openRace;
  $('#raceDialog .close').onclick = closeRace;
  $('#raceGo').onclick = raceCode;
  $('#raceDialog').onkeydown = (e) => {
    if (e.key === 'Escape') closeRace();
    if (e.key === 'Enter' && e.target.id === 'raceCodeText') raceCode();
  };
  $('#copyCode').onclick = copyGhostCode;
}
