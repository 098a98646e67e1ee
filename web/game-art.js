'use strict';

/* Scene renderer: a pixel-art world of filled rectangles with the runner's figure, the character picture, in it. */

const COLOURS = {
  star: '#fff', coin: '#ffc857', coinLight: '#fff8', low: '#47d26f', lowGun: '#ff4f91',
  high: '#b493ff', eye: '#fff', shot: '#fff', pupil: '#07111d', veil: '#050817bb', veilText: '#fff',
  ghostName: '#fff', flash: '#ffffff', edgeDark: '#000', edgeLight: '#fff',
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
const VEIL_FONT = '900 54px Barlow Condensed';

// Pieces as [x, y, width, height]: obstacles from (x, top), the block figure (which stands in for the
// character picture until it has loaded) from the runner anchor. The obstacles' pieces are the
// simulation's (LOW_PIECES, FLYER_PIECES), as they hit where they are drawn.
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

/* ---- The runner's figure: the character picture, or the block figure until it has loaded ---- */

// The picture is pixel art on a grid of ART.cell px from (ART.x, ART.y): the figure keeps one value a
// cell and is drawn FIGURE_CELL CSS px a cell, so its pixels stay square and hard at any size.
const ART = { cell: 13, x: 12, y: 11 };
const FIGURE_CELL = 1.3;
// The figure from the runner anchor: its left edge, and its bottom on the ground line.
const FIGURE_LEFT = -60;
const FIGURE_FEET = RUNNER_LIFT - GROUND_LINE;
// Room around a sprite for an outline, in cells.
const OUTLINE_CELLS = 2;
// Jumping, the running figure tilts nose up (radians).
const JUMP_TILT = -0.1;
// The crouch, in cells of the running figure: its upper body as it is, the tops of its thighs
// beneath, its feet drawn in under them; pieces as [column, row, width, height, to column, to row],
// drawn in order, later ones over earlier. Its head stays clear of a flyer's figure and covers the
// sliding runner box.
const CROUCH = {
  rows: 36,
  pieces: [[13, 48, 19, 6, 25, 30], [55, 47, 16, 5, 50, 31], [28, 29, 35, 3, 28, 29], [0, 0, 91, 29, 0, 0]],
};
// The picture's glowing lines are its cyan cells (green and blue well above red). Each takes the
// skin's colour: darker edges a share of it by their green against the line's own LINE_GREEN,
// highlights mixed toward white by up to LIGHT_MIX.
const isLine = (r, g, b) => g - r > 60 && b - r > 60;
const LINE_GREEN = 222;
const LIGHT_MIX = 0.66;

// Loaded once for the page's life; until it has loaded (or when it cannot), the block figure stands in.
const vexaRaptor = new Image();
const pictureReady = () => vexaRaptor.complete && vexaRaptor.naturalWidth > 0;

// The picture's cells within the creature's bounds, { w, h, px } with px as RGBA, four values a
// cell; null until the picture has loaded.
let figureCells = null;
const sprites = new Map();

function readCells() {
  const c = document.createElement('canvas');
  c.width = vexaRaptor.naturalWidth;
  c.height = vexaRaptor.naturalHeight;
  const g = c.getContext('2d');
  g.drawImage(vexaRaptor, 0, 0);
  const cols = Math.floor((c.width - ART.x) / ART.cell);
  const rows = Math.floor((c.height - ART.y) / ART.cell);
  const data = g.getImageData(0, 0, c.width, c.height).data;
  const at = (col, row) => ((ART.y + row * ART.cell + (ART.cell >> 1)) * c.width + ART.x + col * ART.cell + (ART.cell >> 1)) * 4;
  const bounds = { left: cols, right: -1, top: rows, bottom: -1 };
  for (let row = 0; row < rows; row++) {
    for (let col = 0; col < cols; col++) {
      if (data[at(col, row) + 3] === 0) continue;
      bounds.left = Math.min(bounds.left, col);
      bounds.right = Math.max(bounds.right, col);
      bounds.top = Math.min(bounds.top, row);
      bounds.bottom = Math.max(bounds.bottom, row);
    }
  }
  // A picture without a cell of the art's grid leaves the block figure in place.
  if (bounds.right < 0) return null;
  const w = bounds.right - bounds.left + 1;
  const h = bounds.bottom - bounds.top + 1;
  const px = new Uint8ClampedArray(w * h * 4);
  for (let row = 0; row < h; row++) {
    for (let col = 0; col < w; col++) {
      const from = at(bounds.left + col, bounds.top + row);
      px.set(data.subarray(from, from + 4), (row * w + col) * 4);
    }
  }
  return { w, h, px };
}

// The crouching figure's cells, built from the running one's.
function crouchCells(run) {
  const w = run.w;
  const px = new Uint8ClampedArray(w * CROUCH.rows * 4);
  for (const [col, row, pw, ph, toCol, toRow] of CROUCH.pieces) {
    for (let y = 0; y < ph; y++) {
      for (let x = 0; x < pw; x++) {
        const from = ((row + y) * w + col + x) * 4;
        if (run.px[from + 3] > 0) px.set(run.px.subarray(from, from + 4), ((toRow + y) * w + toCol + x) * 4);
      }
    }
  }
  return { w, h: CROUCH.rows, px };
}

// One cell in the look asked for: the skin's colour on the lines, or all of it in `solid`.
function tint(px, i, colour, solid) {
  if (solid) return [...colour, px[i + 3]];
  const [r, g, b, a] = px.subarray(i, i + 4);
  if (!isLine(r, g, b)) return [r, g, b, a];
  const share = Math.min(1, g / LINE_GREEN);
  const light = Math.max(0, (g - LINE_GREEN) / (255 - LINE_GREEN)) * LIGHT_MIX;
  return [...colour.map((v) => v * share + (255 - v * share) * light), a];
}

// The sprite of `cells` in `colour` (solid or on its lines), ringed in `outline` when given.
function spriteOf(cells, colour, solid, outline) {
  const m = OUTLINE_CELLS;
  const w = cells.w + 2 * m;
  const h = cells.h + 2 * m;
  const image = new ImageData(w, h);
  const rgb = hexRgb(colour);
  const ring = outline && hexRgb(outline);
  const opaque = (x, y) => x >= 0 && y >= 0 && x < cells.w && y < cells.h && cells.px[(y * cells.w + x) * 4 + 3] > 0;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const [cx, cy] = [x - m, y - m];
      const to = (y * w + x) * 4;
      if (opaque(cx, cy)) {
        image.data.set(tint(cells.px, (cy * cells.w + cx) * 4, rgb, solid), to);
      } else if (ring) {
        let near = false;
        for (let dy = -m; dy <= m && !near; dy++) for (let dx = -m; dx <= m && !near; dx++) near = opaque(cx + dx, cy + dy);
        if (near) image.data.set([...ring, 255], to);
      }
    }
  }
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  c.getContext('2d').putImageData(image, 0, 0);
  return c;
}

function spriteFor(pose, colour, solid, outline) {
  const key = `${pose}|${colour}|${solid}|${outline}`;
  if (!sprites.has(key)) {
    const run = figureCells;
    sprites.set(key, spriteOf(pose === 'slide' ? crouchCells(run) : run, colour, solid, outline));
  }
  return sprites.get(key);
}

// The block figure, from the anchor, in `colour`: its eye white, its pupil dark.
function drawBlock(c, pose, colour) {
  const pieces = pose === 'slide' ? POSES.slide : POSES.stand;
  c.fillStyle = colour;
  for (const p of pieces.body) c.fillRect(...p);
  c.shadowBlur = 0;
  c.fillStyle = COLOURS.eye;
  c.fillRect(...pieces.eye);
  c.fillStyle = COLOURS.pupil;
  c.fillRect(...pieces.pupil);
}

// Draws the runner's figure on the context `c` with its anchor at (x, y) (the runner anchor: the
// feet on the ground line FIGURE_FEET below it) in `pose` ('run', 'jump' or 'slide'), its lines and
// glow in `colour` (a #rrggbb colour). `look` may give `alpha` (1), `outline` (a colour ringing the
// figure; no glow then), `solid` (the whole figure in the colour) and `scale` (1).
function drawFigure(c, x, y, pose, colour, look = {}) {
  const { alpha = 1, outline = null, solid = false, scale = 1 } = look;
  c.save();
  c.imageSmoothingEnabled = false;
  c.globalAlpha = alpha;
  c.translate(x, y);
  c.scale(scale, scale);
  if (pose === 'jump') c.rotate(JUMP_TILT);
  if (!outline) {
    c.shadowColor = colour;
    c.shadowBlur = GLOW_BLUR;
  }
  if (figureCells) {
    const sprite = spriteFor(pose, colour, solid, outline);
    const m = OUTLINE_CELLS * FIGURE_CELL;
    c.drawImage(sprite, FIGURE_LEFT - m, FIGURE_FEET + m - sprite.height * FIGURE_CELL, sprite.width * FIGURE_CELL, sprite.height * FIGURE_CELL);
  } else {
    drawBlock(c, pose, colour);
  }
  c.restore();
}

// The pose a run state shows: crouched while sliding, tilted in the air, else running.
function poseOf(g, y) {
  if (g.slide > 0) return 'slide';
  return y > 0 ? 'jump' : 'run';
}

// A flash shows the figure whole in white.
function drawRunner(g, at, H) {
  const flash = flashing();
  drawFigure(ctx, RUNNER_X, H - RUNNER_LIFT - at.y, poseOf(g, at.y), flash ? COLOURS.flash : skinColour(), { solid: flash });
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

function drawRivals(g, at, H) {
  const colours = rivalColours();
  const d = at.t - g.t;
  for (const r of g.rivals) {
    const since = g.t - r.outAt;
    if (r.out && since >= RIVAL_FADE) continue;
    const airborne = r.y > 0 || r.vy > 0;
    const y = airborne ? Math.max(0, r.y + r.vy * d) : r.y;
    const x = RUNNER_X + r.lead - (r.out ? at.scroll : 0);
    if (!r.out) {
      drawFigure(ctx, x, H - RUNNER_LIFT - y, poseOf(r, y), colours[r.skin], { alpha: RIVAL_ALPHA });
      continue;
    }
    const flash = r.out === 'shot' && since < RIVAL_SHOT_FLASH;
    drawFigure(ctx, x, H - RUNNER_LIFT - y, 'slide', flash ? COLOURS.flash : colours[r.skin],
      { alpha: RIVAL_ALPHA * (1 - since / RIVAL_FADE), solid: flash });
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

// The ghost of a dash: the runner's figure in the ghost's own skin, see-through and ringed in that
// colour, in a lane GHOST.lane px above the runner's so that it shows when level with it; placed by
// its lead, so a ghost that fell stays where it fell while the run goes on; its clan name above it.
const GHOST = { alpha: 0.6, lane: 24, font: '800 16px Barlow Condensed', rise: 62 };

function drawGhost(g, at, H) {
  const rival = duel?.rival;
  if (!rival) return;
  const r = rival.g;
  const behind = r.over && !g.over ? at.scroll : 0;
  const x = RUNNER_X + (r.score - g.score) * PX_PER_METRE - behind;
  const rise = r.over ? r.y : shownAt(r).y;
  const y = H - RUNNER_LIFT - GHOST.lane - rise;
  const colour = skins[rival.ghost.skin].c;
  drawFigure(ctx, x, y, poseOf(r, rise), colour, { alpha: GHOST.alpha, outline: colour });
  if (rival.ghost.name) {
    ctx.fillStyle = COLOURS.ghostName;
    ctx.font = GHOST.font;
    ctx.textAlign = 'center';
    ctx.fillText(rival.ghost.name, x, y - GHOST.rise);
  }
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

// The figure on every canvas of class `figure` in the menus, in its `data-colour`, fitted to its size.
const MENU_FIGURE = { w: 140, h: 90, feet: 0.85 };

paintFigures = () => {
  for (const c of document.querySelectorAll('canvas.figure')) {
    const g = c.getContext('2d');
    const ratio = devicePixelRatio;
    const w = c.width / ratio;
    const h = c.height / ratio;
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, w, h);
    const scale = Math.min(w / MENU_FIGURE.w, h / MENU_FIGURE.h);
    drawFigure(g, w / 2, h * MENU_FIGURE.feet - FIGURE_FEET * scale, 'run', c.dataset.colour, { scale });
  }
};

draw = drawWorld;
vexaRaptor.onload = () => {
  figureCells = readCells();
  sprites.clear();
  paintFigures();
};
vexaRaptor.src = 'assets/vexa-raptor.png';
paintFigures();
