// The catalogue in Node's own engine: the shop sells the priced skins short of the top two, and a
// skin's colour falls back to the first skin's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SHOP_SKINS, skinColour, skins } from '../../web/sim/catalog.js';

test('the shop sells Volt, Bloom and Glacier; a name no skin has is drawn in Nova\'s colour', () => {
  assert.deepEqual(SHOP_SKINS.map((s) => [s.n, s.p]), [['Volt', 180], ['Bloom', 240], ['Glacier', 320]]);
  assert.equal(skins[0].p, 0);
  const colours = [['Bloom', '#ff4f91'], ['Solar', '#ff784f'], ['Nova', '#54f2e5'], ['Nobody', '#54f2e5']];
  for (const [name, colour] of colours) assert.equal(skinColour(name), colour, name);
});
