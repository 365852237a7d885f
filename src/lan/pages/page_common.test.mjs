import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import C from './page_common.js';

test('translation: whole-text lookup, then placeholders', () => {
  const dict = { 'Table {name}': 'टेबल {name}' };
  assert.equal(C.translate(dict, true, 'Table {name}', { name: 'T4' }), 'टेबल T4');
  assert.equal(C.translate(dict, false, 'Table {name}', { name: 'T4' }), 'Table T4');
  assert.equal(C.translate(dict, true, 'Unknown {x}', {}), 'Unknown {x}');
  // A value is text: its braces are not looked up again.
  assert.equal(C.translate(dict, true, 'Table {name}', { name: '{name}<b>' }), 'टेबल {name}<b>');
  assert.equal(C.isMarathi('', 'mr'), true);
  assert.equal(C.isMarathi('en', 'mr'), false);
  assert.equal(C.isMarathi(null, ''), false);
});

test("the counter's sentences: whole text, else a pattern that names a dish, with the name kept", () => {
  const dict = {
    'Choose a size for {dish}.': '{dish} साठी आकार निवडा.',
    'This bill is closed at the counter.': 'हे बिल काउंटरवर बंद झाले आहे.',
  };
  const patterns = ['Choose a size for {dish}.'];
  const cases = [
    ['This bill is closed at the counter.', true, 'हे बिल काउंटरवर बंद झाले आहे.'],
    ['Choose a size for Jeera Rice.', true, 'Jeera Rice साठी आकार निवडा.'],
    // A name holding the pattern's own marks, or braces, is kept as sent.
    ['Choose a size for Thali (1+1) {name}.', true, 'Thali (1+1) {name} साठी आकार निवडा.'],
    ['Choose a size for Jeera Rice.', false, 'Choose a size for Jeera Rice.'],
    // Only the whole sentence fits.
    ['Now choose a size for Jeera Rice.', true, 'Now choose a size for Jeera Rice.'],
    ['Choose a size for Jeera Rice', true, 'Choose a size for Jeera Rice'],
    ['Choose a size for .', true, 'Choose a size for .'],
    ['Paneer Tikka is not on the menu.', true, 'Paneer Tikka is not on the menu.'],
  ];
  for (const [text, marathi, want] of cases) assert.equal(C.translateReply(dict, marathi, text, patterns), want, text);
});

// The lock-out's refusal says how long the wait really is; each page holds
// the sentence as a pattern, so that every wait is said in Marathi too.
test('each page says a lock-out\'s wait in Marathi, whatever it is', () => {
  // The value a page's script gives `name`, an object or array written out
  // whole, up to the line it closes on.
  const held = (page, name, close) => {
    const html = readFileSync(new URL(page, import.meta.url), 'utf8');
    const at = html.indexOf(`const ${name} = `);
    assert.notEqual(at, -1, `${page} holds ${name}`);
    const end = html.indexOf(`${close};\n`, at) + close.length;
    return Function(`return ${html.slice(at + `const ${name} = `.length, end)}`)();
  };
  const cases = [
    ['Too many wrong PINs. Try again in 1 minute.', 'खूप वेळा चुकीचा पिन टाकला. 1 मिनिटाने पुन्हा प्रयत्न करा.'],
    ['Too many wrong PINs. Try again in 5 minutes.', 'खूप वेळा चुकीचा पिन टाकला. 5 मिनिटांनी पुन्हा प्रयत्न करा.'],
    ['Too many wrong PINs. Try again in 119 minutes.', 'खूप वेळा चुकीचा पिन टाकला. 119 मिनिटांनी पुन्हा प्रयत्न करा.'],
    ['Too many wrong PINs. Try again in 16 hours.', 'खूप वेळा चुकीचा पिन टाकला. 16 तासांनी पुन्हा प्रयत्न करा.'],
  ];
  for (const page of ['captain.html', 'kitchen.html']) {
    const dict = held(page, 'MR', '}');
    const patterns = held(page, 'REPLY_PATTERNS', ']');
    for (const [text, want] of cases) assert.equal(C.translateReply(dict, true, text, patterns), want, `${page}: ${text}`);
  }
});

test('a translated sentence cut at its placeholders, wherever the language puts them', () => {
  const cases = [
    ['{how} to open Lumvaro like an app.', [{ slot: 'how' }, ' to open Lumvaro like an app.']],
    ['{how} — मग Lumvaro ॲपसारखे उघडेल.', [{ slot: 'how' }, ' — मग Lumvaro ॲपसारखे उघडेल.']],
    ['tap Share → {button}', ['tap Share → ', { slot: 'button' }]],
    ['a {x}{y} b', ['a ', { slot: 'x' }, { slot: 'y' }, ' b']],
    ['<b>no slots</b>', ['<b>no slots</b>']],
    ['', []],
  ];
  for (const [text, want] of cases) assert.deepEqual(C.slots(text), want, text);
});

test('local time and minutes since, never below zero', () => {
  const now = new Date(2026, 0, 5, 13, 10, 30);
  assert.deepEqual(C.parseLocal('2026-01-05 12:25:09'), new Date(2026, 0, 5, 12, 25, 9));
  assert.deepEqual(C.parseLocal('2026-01-05T12:25'), new Date(2026, 0, 5, 12, 25, 0));
  assert.equal(C.parseLocal('yesterday'), null);
  assert.equal(C.minutesSince('2026-01-05 12:25:00', now), 45);
  assert.equal(C.minutesSince('2026-01-05 14:00:00', now), 0);
  assert.equal(C.minutesSince('', now), 0);
});

test('of overlapping loads only the newest answer is applied, whatever order they land in', async () => {
  // Two loads of a board: the first is slow and lands after the second.
  const guard = C.newestOnly();
  const applied = [];
  const load = async (answer, ms) => {
    const ticket = guard.take();
    await new Promise((r) => setTimeout(r, ms));
    if (guard.isNewest(ticket)) applied.push(answer);
  };
  await Promise.all([load('older', 30), load('newer', 5)]);
  assert.deepEqual(applied, ['newer']);

  // In order, each is applied.
  await load('third', 0);
  await load('fourth', 0);
  assert.deepEqual(applied, ['newer', 'third', 'fourth']);
});

test("the counter's admission code leaves the address once the page has it", () => {
  const cases = [
    ['http://192.168.1.5:8787/?admit=0123abcd', '/'],
    ['http://192.168.1.5:8787/kds?admit=0123abcd', '/kds'],
    ['http://192.168.1.5:8787/?lang=mr&admit=0123abcd#tables', '/?lang=mr#tables'],
    ['http://192.168.1.5:8787/?admit=', '/'],
    ['http://192.168.1.5:8787/', null],
    ['http://192.168.1.5:8787/?admitted=1', null],
  ];
  for (const [href, want] of cases) assert.equal(C.withoutAdmission(href), want, href);
});
