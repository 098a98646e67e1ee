'use strict';

/* Scene renderer: a pixel-art world of filled rectangles, then the character picture over the runner. */

const COLOURS = {
  star: '#fff', coin: '#ffc857', coinLight: '#fff8', low: '#47d26f', lowGun: '#ff4f91',
  high: '#b493ff', eye: '#fff', shot: '#fff', pupil: '#07111d', veil: '#050817bb', veilText: '#fff',
  pictureGlow: '#64e8ff', ghostName: '#fff', flash: '#fff', edgeDark: '#000', edgeLight: '#fff',
};
const STAR_COUNT = 34;
const STAR_ALPHA = 0.25;
const STAR_DRIFT = 0.06;
// Stars scatter by these strides over a field W + STAR_MARGIN wide and the top STAR_BAND of the view.
const STAR_STRIDE = { x: 173, y: 83 };
const STAR_MARGIN = 100;
const STAR_BAND = 0.6;
// The ground band fills the view below the ground line. The accent line's top is drawn ACCENT_RISE
// above that line, overlapping the band's top row.
const ACCENT_RISE = 2;
const ACCENT_HEIGHT = 3;
// A coin is a square of COIN_SIZE centred on its catch centre, with a highlight placed from that centre.
const COIN_SIZE = 16;
const COIN_LIGHT = [-2, -5, 4, 10];
// A coin from its centre, a shot from its rear end on its line (the simulation's SHOT_BAR), as pieces.
const COIN_PIECE = [-COIN_SIZE / 2, -COIN_SIZE / 2, COIN_SIZE, COIN_SIZE];
const SHOT_PIECE = [0, -SHOT_BAR.h / 2, SHOT_BAR.w, SHOT_BAR.h];
const GLOW_BLUR = 10;
const PICTURE_BOX = { x: -74, y: -80, w: 148, h: 108 };
// The picture bobs slowly while running (px, radians per second of run time). Sliding, it crouches
// into a box half as tall with its feet where they were, so its head stays under a flyer's figure
// just as the sliding runner box does.
const BOB = { px: 2, rate: 0.02 };
const CROUCH_BOX = { x: -74, y: -29, w: 148, h: 54 };
const VEIL_FONT = '900 54px Barlow Condensed';

// Pieces as [x, y, width, height]: obstacles from (x, top), the runner from its anchor. The obstacles'
// pieces are the simulation's (LOW_PIECES, FLYER_PIECES), as they hit where they are drawn.
const HIGH_EYE = [25, 9, 4, 4];
const POSES = {
  stand: {
    body: [[-22, -30, 38, 45], [8, -43, 30, 27], [-47, -18, 28, 12], [-12, 12, 11, 19], [12, 10, 10, 22], [-32, -25, 12, 9]],
    eye: [27, -37, 5, 5], pupil: [30, -36, 2, 2],
  },
  slide: {
    body: [[-28, -3, 50, 24], [10, -15, 25, 23], [-40, 5, 18, 8]],
    eye: [27, -10, 5, 5], pupil: [30, -9, 2, 2],
  },
};

// Where the frame shows the run: `ahead` seconds past its last step, moving things moved on by that
// much (scroll, shots, the runner's rise or fall, never below the ground); the run state is untouched.
function shownAt(g) {
  const d = ahead;
  const airborne = g.y > 0 || g.vy > 0;
  return { t: g.t + d, scroll: g.speed * d, shot: SHOT_SPEED * d, y: airborne ? Math.max(0, g.y + g.vy * d) : g.y };
}

// A hit flashes the runner, and the obstacle that ended the run, white for FLASH_MS once (not while
// the system asks for reduced motion): the frame time `last` against the hit's `hitAt`.
const FLASH_MS = 120;
const flashing = () => !reducedMotion.matches && last - hitAt < FLASH_MS;

// Every obstacle, coin and shot is edged in black or white, whichever stands out more from the sky
// behind it (at least 4.6:1 either way), so none is told from the sky by hue alone. The edge lies
// EDGE px around the figure; with High contrast it also reaches EDGE_INSIDE px into it.
const EDGE = 2;
const EDGE_INSIDE = 1;

const channel = (v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
const luminance = (rgb) => 0.2126 * channel(rgb[0] / 255) + 0.7152 * channel(rgb[1] / 255) + 0.0722 * channel(rgb[2] / 255);
const hexRgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));

// The edge tone for a figure centred at screen y `y` in a view `H` tall: the sky there is the
// gradient's mix of its two colours.
function edgeTone(map, y, H) {
  const [top, bottom] = map.sky.map(hexRgb);
  const f = Math.min(1, Math.max(0, y / H));
  const sky = luminance(top.map((v, i) => v + (bottom[i] - v) * f));
  return 1.05 / (sky + 0.05) > (sky + 0.05) / 0.05 ? COLOURS.edgeLight : COLOURS.edgeDark;
}

// Fills the pieces from (ox, oy) in `colour` within their edge in the tone for the sky behind them.
function fillEdged(pieces, ox, oy, colour, g, H) {
  const inside = setting('contrast') ? EDGE_INSIDE : 0;
  const middle = oy + Math.max(...pieces.map((p) => p[1] + p[3])) / 2 + Math.min(...pieces.map((p) => p[1])) / 2;
  ctx.fillStyle = edgeTone(g.map, middle, H);
  for (const [x, y, w, h] of pieces) ctx.fillRect(ox + x - EDGE, oy + y - EDGE, w + 2 * EDGE, h + 2 * EDGE);
  ctx.fillStyle = colour;
  for (const [x, y, w, h] of pieces) ctx.fillRect(ox + x + inside, oy + y + inside, w - 2 * inside, h - 2 * inside);
}

function fillPiece(p, ox, oy) {
  ctx.fillRect(ox + p[0], oy + p[1], p[2], p[3]);
}

function fillPieces(pieces, ox, oy) {
  for (const p of pieces) fillPiece(p, ox, oy);
}

// A profile naming no skin still runs: the first skin's colour stands in.
const skinColour = () => (skins.find((s) => s.n === save.skin) ?? skins[0]).c;

function drawStars(g, at, W, H) {
  const span = W + STAR_MARGIN;
  const shift = at.t * g.speed * STAR_DRIFT;
  ctx.globalAlpha = STAR_ALPHA;
  ctx.fillStyle = COLOURS.star;
  for (let i = 0; i < STAR_COUNT; i++) {
    let x = (i * STAR_STRIDE.x - shift) % span;
    if (x < 0) x += span;
    ctx.fillRect(x, (i * STAR_STRIDE.y) % (H * STAR_BAND), 2, 2);
  }
  ctx.globalAlpha = 1;
}

function drawCoins(g, at, H) {
  for (const c of g.pickups) {
    const cx = c.x - at.scroll;
    const cy = H - COIN_LIFT - c.y;
    fillEdged([COIN_PIECE], cx, cy, COLOURS.coin, g, H);
    ctx.fillStyle = COLOURS.coinLight;
    fillPiece(COIN_LIGHT, cx, cy);
  }
}

function drawObstacles(g, at, H) {
  const lowColour = g.mode === 'gun' ? COLOURS.lowGun : COLOURS.low;
  const flash = flashing();
  for (const o of g.obstacles) {
    const x = o.x - at.scroll;
    // Drawn where they hit, their edges around them standing on the accent line.
    const top = H - GROUND_LINE - o.h;
    const pieces = o.low ? LOW_PIECES : FLYER_PIECES;
    if (flash && o.struck) {
      fillEdged(pieces, x, top, COLOURS.flash, g, H);
    } else if (o.low) {
      fillEdged(pieces, x, top, lowColour, g, H);
    } else {
      fillEdged(pieces, x, top, COLOURS.high, g, H);
      ctx.fillStyle = COLOURS.eye;
      fillPiece(HIGH_EYE, x, top);
    }
  }
}

function drawRunner(g, at, H) {
  const pose = g.slide > 0 ? POSES.slide : POSES.stand;
  const colour = flashing() ? COLOURS.flash : skinColour();
  ctx.save();
  ctx.translate(RUNNER_X, H - RUNNER_LIFT - at.y);
  ctx.fillStyle = colour;
  ctx.shadowColor = colour;
  ctx.shadowBlur = GLOW_BLUR;
  fillPieces(pose.body, 0, 0);
  ctx.shadowBlur = 0;
  ctx.fillStyle = COLOURS.eye;
  fillPiece(pose.eye, 0, 0);
  ctx.fillStyle = COLOURS.pupil;
  fillPiece(pose.pupil, 0, 0);
  ctx.restore();
}

// Gun Run's rivals, each in a colour of its own: the skins' colours but the player's, then RIVAL_EXTRA.
const RIVAL_EXTRA = ['#8cff5a', '#5a8cff'];
const RIVAL_ALPHA = 0.9;
// A rival that drops out fades over RIVAL_FADE s where it fell, crouched; one shot down shows white first.
const RIVAL_FADE = 0.8;
const RIVAL_SHOT_FLASH = 0.15;

function rivalColours() {
  const own = skinColour();
  return [...skins.map((s) => s.c).filter((c) => c !== own), ...RIVAL_EXTRA];
}

// Draws one runner figure on `c` with its anchor at `pos` ({ x, y }, screen px), in `pose` ('stand'
// or 'slide'), glowing in `colour`, at `alpha` opacity.
function drawFigure(c, pos, pose, colour, alpha) {
  const { body, eye, pupil } = POSES[pose];
  c.save();
  c.globalAlpha = alpha;
  c.translate(pos.x, pos.y);
  c.fillStyle = colour;
  c.shadowColor = colour;
  c.shadowBlur = GLOW_BLUR;
  for (const [x, y, w, h] of body) c.fillRect(x, y, w, h);
  c.shadowBlur = 0;
  c.fillStyle = COLOURS.eye;
  c.fillRect(...eye);
  c.fillStyle = COLOURS.pupil;
  c.fillRect(...pupil);
  c.restore();
}

function drawRivals(g, at, H) {
  const colours = rivalColours();
  const d = at.t - g.t;
  for (const r of g.rivals) {
    const since = g.t - r.outAt;
    if (r.out && since >= RIVAL_FADE) continue;
    const airborne = r.y > 0 || r.vy > 0;
    const pos = { x: RUNNER_X + r.lead - (r.out ? at.scroll : 0), y: H - RUNNER_LIFT - (airborne ? Math.max(0, r.y + r.vy * d) : r.y) };
    if (!r.out) {
      drawFigure(ctx, pos, r.slide > 0 ? 'slide' : 'stand', colours[r.skin], RIVAL_ALPHA);
      continue;
    }
    const colour = r.out === 'shot' && since < RIVAL_SHOT_FLASH ? COLOURS.flash : colours[r.skin];
    drawFigure(ctx, pos, 'slide', colour, RIVAL_ALPHA * (1 - since / RIVAL_FADE));
  }
}

// Gun Run's charge, centred under the HUD's hearts line: a bar per shot, bright when ready, the one
// refilling as far as it has come.
const CHARGE_BAR = { w: 18, h: 6, gap: 6, top: 52 };
const CHARGE_DIM = 0.3;

function drawCharge(g, W) {
  const x0 = (W - (SHOT_CHARGE * (CHARGE_BAR.w + CHARGE_BAR.gap) - CHARGE_BAR.gap)) / 2;
  const y = CHARGE_BAR.top;
  for (let i = 0; i < SHOT_CHARGE; i++) {
    const x = x0 + i * (CHARGE_BAR.w + CHARGE_BAR.gap);
    const filled = i < g.charge ? 1 : i === g.charge ? 1 - g.refill / SHOT_REFILL : 0;
    ctx.globalAlpha = CHARGE_DIM;
    ctx.fillStyle = COLOURS.shot;
    ctx.fillRect(x, y, CHARGE_BAR.w, CHARGE_BAR.h);
    ctx.globalAlpha = 1;
    if (filled > 0) ctx.fillRect(x, y, CHARGE_BAR.w * filled, CHARGE_BAR.h);
  }
}

// The ghost of a dash: the runner's figure in the ghost's own skin, see-through and without glow, placed
// by its lead, so a ghost that fell stays where it fell while the run goes on; its clan name above it.
const GHOST_ALPHA = 0.5;
const GHOST_NAME = { font: '800 16px Barlow Condensed', rise: 52 };

function drawGhost(g, at, H) {
  const rival = duel?.rival;
  if (!rival) return;
  const r = rival.g;
  const behind = r.over && !g.over ? at.scroll : 0;
  const x = RUNNER_X + (r.score - g.score) * PX_PER_METRE - behind;
  const y = H - RUNNER_LIFT - (r.over ? r.y : shownAt(r).y);
  const pose = r.slide > 0 ? POSES.slide : POSES.stand;
  ctx.save();
  ctx.globalAlpha = GHOST_ALPHA;
  ctx.translate(x, y);
  ctx.fillStyle = skins[rival.ghost.skin].c;
  fillPieces(pose.body, 0, 0);
  if (rival.ghost.name) {
    ctx.fillStyle = COLOURS.ghostName;
    ctx.font = GHOST_NAME.font;
    ctx.textAlign = 'center';
    ctx.fillText(rival.ghost.name, 0, -GHOST_NAME.rise);
  }
  ctx.fillStyle = COLOURS.eye;
  fillPiece(pose.eye, 0, 0);
  ctx.fillStyle = COLOURS.pupil;
  fillPiece(pose.pupil, 0, 0);
  ctx.restore();
}

function drawVeil(W, H) {
  ctx.fillStyle = COLOURS.veil;
  ctx.fillRect(0, 0, W, H);
  ctx.fillStyle = COLOURS.veilText;
  ctx.font = VEIL_FONT;
  ctx.textAlign = 'center';
  ctx.fillText('PAUSED', W / 2, H / 2);
}

function drawWorld() {
  const g = game;
  const W = innerWidth;
  const H = innerHeight;
  const at = shownAt(g);
  const sky = ctx.createLinearGradient(0, 0, 0, H);
  sky.addColorStop(0, g.map.sky[0]);
  sky.addColorStop(1, g.map.sky[1]);
  ctx.fillStyle = sky;
  ctx.fillRect(0, 0, W, H);
  ctx.imageSmoothingEnabled = false;
  drawStars(g, at, W, H);
  ctx.fillStyle = g.map.ground;
  ctx.fillRect(0, H - GROUND_LINE, W, GROUND_LINE);
  ctx.fillStyle = g.map.accent;
  ctx.fillRect(0, H - GROUND_LINE - ACCENT_RISE, W, ACCENT_HEIGHT);
  // Rivals run behind what can hit the player, so they never hide it.
  drawRivals(g, at, H);
  drawCoins(g, at, H);
  drawObstacles(g, at, H);
  for (const s of g.shots) fillEdged([SHOT_PIECE], s.x + at.shot, s.y, COLOURS.shot, g, H);
  if (g.mode === 'gun') drawCharge(g, W);
  drawGhost(g, at, H);
  drawRunner(g, at, H);
  if (g.paused) drawVeil(W, H);
}

// Loaded once for the page's life; a picture that fails to load leaves the world alone on screen.
const vexaRaptor = new Image();
vexaRaptor.src = 'assets/vexa-raptor.png';
const pictureReady = () => vexaRaptor.complete && vexaRaptor.naturalWidth > 0;

draw = () => {
  drawWorld();
  const g = game;
  // A flash shows the runner's figure alone, white.
  if (!pictureReady() || g.paused || flashing()) return;
  const at = shownAt(g);
  const box = g.slide > 0 ? CROUCH_BOX : { ...PICTURE_BOX, y: PICTURE_BOX.y + BOB.px * Math.sin(BOB.rate * at.t) };
  ctx.save();
  ctx.imageSmoothingEnabled = false;
  ctx.translate(RUNNER_X, innerHeight - RUNNER_LIFT - at.y);
  ctx.shadowColor = COLOURS.pictureGlow;
  ctx.shadowBlur = GLOW_BLUR;
  ctx.drawImage(vexaRaptor, box.x, box.y, box.w, box.h);
  ctx.restore();
};
