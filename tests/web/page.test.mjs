// The browser build played in headless chromium: the page draws the island, a finger's drag steers the
// robber (and starts the sound), the autoplay flag clears house 0 and the cleared house outlives a closed
// tab and a reload, and saved progress the page cannot read is kept aside while the game starts fresh.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {serve, launch, openGame, state, waitFrames, waitGameTime, waitForLine, byName, component, shownTexts, phone,
        sleep}
  from './support.mjs';

let server, url, browser;
before(async () => {
  ({server, url} = await serve());
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// SwiftShader draws on the CPU: a busy machine gives a handful of frames a second, each at most 0.1 s of the
// game, and the autoplay steers less surely at that pace. House 0 then takes minutes of the clock, not seconds.
const autoplayWait = 300000;

// Each test has a browser profile of its own: its own IndexedDB and localStorage.
async function freshContext() { return browser.createBrowserContext(); }

const mainFields = st => component(byName(st, 'Main'), 'Main').fields;

// Reads the page's own picture and counts what is in it: distinct colours, and near-white pixels (the
// counters' text) in the top band, the top 15% of the screen.
async function pictureFigures(page) {
  const shot = await page.screenshot({encoding: 'base64'});
  return page.evaluate(async data => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let whiteTop = 0;
    for (let y = 0; y < c.height; y += 2)
      for (let x = 0; x < c.width; x += 2) {
        const i = 4 * (y * c.width + x);
        colours.add((px[i] >> 4) << 8 | (px[i + 1] >> 4) << 4 | px[i + 2] >> 4);
        if (y < c.height * 0.15 && px[i] > 230 && px[i + 1] > 230 && px[i + 2] > 230) whiteTop++;
      }
    return {width: c.width, height: c.height, colours: colours.size, whiteTop};
  }, shot);
}

test('the page draws the island at the phone\'s pixel ratio, the counters in the top band', async () => {
  const context = await freshContext();
  const viewport = {...phone, deviceScaleFactor: 3};
  const {page, firstFrameMs} = await openGame(context, url, {viewport});
  await waitFrames(page, 2);
  const st = await state(page);
  console.log(`first frame ${firstFrameMs} ms after the page opened; the game's own work ${st.frameMs.toFixed(1)} ms a frame`);
  // The canvas fills the portrait screen in device pixels.
  assert.equal(st.width, viewport.width * 3);
  assert.equal(st.height, viewport.height * 3);
  const texts = shownTexts(st);
  assert.ok(texts.includes('LVL 1'), `shown texts: ${texts}`);
  assert.ok(texts.includes('0$'), `shown texts: ${texts}`);
  const picture = await pictureFigures(page);
  assert.equal(picture.width, viewport.width * 3);
  // Sky, sea, island, houses and the robber: far from a blank or single-colour picture.
  assert.ok(picture.colours > 60, `only ${picture.colours} colours drawn`);
  // The level and money counters are white text across the top band.
  assert.ok(picture.whiteTop > 300, `only ${picture.whiteTop} white pixels in the top band`);
  await context.close();
});

test('the loading bar fills while the game downloads, then gives way to the game', async () => {
  const context = await freshContext();
  const page = await context.newPage();
  await page.emulate({viewport: phone, userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) Mobile'});
  // A phone's slow link: the 2.7 MB download takes a few seconds.
  const link = await page.createCDPSession();
  await link.send('Network.emulateNetworkConditions',
                  {offline: false, latency: 40, downloadThroughput: 800 * 1024, uploadThroughput: 100 * 1024});
  const opened = page.goto(url);
  const widths = [];
  while (!(await page.evaluate(() => !!window.heistStartedAt).catch(() => false))) {
    widths.push(await page.$eval('#bar', e => parseFloat(e.style.width) || 0).catch(() => 0));
    await sleep(250);
  }
  await opened;
  const seen = widths.filter(w => w > 0 && w < 100);
  assert.ok(new Set(seen).size >= 3, `the bar showed only ${[...new Set(seen)]}% on the way`);
  for (let i = 1; i < widths.length; i++) assert.ok(widths[i] >= widths[i - 1], `the bar went back: ${widths}`);
  assert.equal(await page.$eval('#loading', e => getComputedStyle(e).display), 'none');
  await context.close();
});

// A drag from the middle of the screen's width: the knob's right is the world's +x, its up the world's +z. The
// robber starts in house 0, whose walls stand left, right and behind: down leads out of its open front first.
// The finger goes down low on the screen, below every panel's buttons: the reaching hands may catch house 0's
// gold as the robber turns out of the house, and gold carried across the delivery zone at the spawn clears
// the house. The finish panel then covers the middle of the screen, and a press on its buttons is no drag.
const dragFrom = {x: phone.width / 2, y: phone.height * 0.75};
const drags = [
  {name: 'down', dx: 0, dy: 110, along: 'z', sign: -1, across: 'x'},
  {name: 'right', dx: 110, dy: 0, along: 'x', sign: 1, across: 'z'},
  {name: 'up', dx: 0, dy: -110, along: 'z', sign: 1, across: 'x'},
];

const sound = page => page.evaluate(() => Module.heistAudio ? Module.heistAudio.context.state : 'none');

test('a finger\'s drag steers the robber the way it points, and sound starts with the first touch', async () => {
  const context = await freshContext();
  const {page} = await openGame(context, url);
  await waitGameTime(page, 1.5);  // the robber stands up from its drop
  assert.equal(await sound(page), 'none');
  for (const drag of drags) {
    const hips = async () => byName(await state(page), 'Root').position;
    const from = await hips();
    const {x, y} = dragFrom;
    await page.touchscreen.touchStart(x, y);
    for (let i = 1; i <= 10; i++) {
      await page.touchscreen.touchMove(x + drag.dx * i / 10, y + drag.dy * i / 10);
      await sleep(30);
    }
    await waitGameTime(page, 1.2);
    await page.touchscreen.touchEnd();
    const to = await hips();
    const axis = {x: 0, z: 2};
    const along = drag.sign * (to[axis[drag.along]] - from[axis[drag.along]]);
    const across = to[axis[drag.across]] - from[axis[drag.across]];
    console.log(`drag ${drag.name}: moved ${along.toFixed(2)} along, ${across.toFixed(2)} across`);
    assert.ok(along > 4, `drag ${drag.name}: the robber moved only ${along.toFixed(2)} units the way of the drag`);
    assert.ok(Math.abs(across) < along / 2, `drag ${drag.name}: ${across.toFixed(2)} units across the drag`);
    await waitGameTime(page, 0.8);
    assert.equal(await sound(page), 'running');
  }
  // The game's mixer feeds the speaker ahead of its clock.
  const queued = await page.evaluate(() => Module.heistAudio.next - Module.heistAudio.context.currentTime);
  assert.ok(queued > 0, `sound queued ${queued} s ahead`);
  await context.close();
});

test('the canvas follows the screen, and a page that goes out of sight lets go of the finger', async () => {
  const context = await freshContext();
  const {page} = await openGame(context, url);
  // Turned to landscape, the game stays a portrait picture the screen's height tall.
  await page.setViewport({...phone, width: phone.height, height: phone.width, isLandscape: true});
  await waitFrames(page, 3);
  let st = await state(page);
  assert.equal(st.height, phone.width);
  assert.ok(Math.abs(st.width - phone.width * 9 / 16) <= 1, `landscape canvas ${st.width}x${st.height}`);
  await page.setViewport(phone);
  await waitFrames(page, 3);
  st = await state(page);
  assert.deepEqual([st.width, st.height], [phone.width, phone.height]);

  const {x, y} = dragFrom;
  const held = async () => (await state(page)).pointer;
  await page.touchscreen.touchStart(x, y);
  for (let i = 1; i <= 5; i++) await page.touchscreen.touchMove(x + 22 * i, y);
  await waitFrames(page, 2);
  let pointer = await held();
  assert.ok(pointer.held && pointer.knob[0] > 100, `while dragging: ${JSON.stringify(pointer)}`);
  // The phone locks with the finger still on the glass: no touchend ever comes.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', {value: true, configurable: true});
    Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await waitFrames(page, 2);
  pointer = await held();
  assert.deepEqual(pointer, {held: false, knob: [0, 0]});
  // That finger moving on later steers nothing until it is lifted and put down again.
  await page.touchscreen.touchMove(x - 60, y);
  await waitFrames(page, 2);
  assert.equal((await held()).held, false);
  await page.touchscreen.touchEnd();
  await context.close();
});

test('Space on a keyboard makes the robber jump, as on the desktop', async () => {
  const context = await freshContext();
  const {page} = await openGame(context, url);
  await waitGameTime(page, 2);  // standing
  const height = async () => byName(await state(page), 'Root').position[1];
  const rest = await height();
  await page.keyboard.press('Space');
  let top = rest;
  for (let i = 0; i < 15; i++) {
    top = Math.max(top, await height());
    await waitGameTime(page, 0.05);
  }
  assert.ok(top - rest > 1, `the hips rose only ${(top - rest).toFixed(2)} units`);
  await context.close();
});

test('the autoplay flag clears house 0, and the cleared house outlives a closed tab and a reload', async () => {
  const context = await freshContext();
  // A small phone: fewer pixels for SwiftShader to draw, more frames a second for the autoplay.
  const auto = await openGame(context, url, {query: '?autoplay', viewport: {...phone, width: 300, height: 650}});
  await waitForLine(auto.lines, /^autoplay: house 0 cleared in [\d.]+ s, balance 100\$$/, autoplayWait);
  // The tab goes the moment the clear is told: the write must already be safe.
  await auto.page.close();
  const again = await openGame(context, url);
  let st = await state(again.page);
  assert.equal(mainFields(st).lvl, 1, 'the next house is in play');
  assert.ok(shownTexts(st).includes('100$'), `shown texts: ${shownTexts(st)}`);
  // Once the database has committed, the journal copy is gone: the reload reads the database alone.
  await again.page.waitForFunction(() => localStorage.getItem('island-heist/progress/journal') === null, {timeout: 30000});
  await again.page.reload();
  await again.page.waitForFunction('window.heistStartedAt', {timeout: 60000});
  await waitFrames(again.page, 3);
  st = await state(again.page);
  assert.equal(mainFields(st).lvl, 1);
  assert.ok(shownTexts(st).includes('100$'));
  await context.close();
});

// Progress the page cannot read: kept aside under its own name, said on the console, and a fresh start.
const damaged = [
  {name: 'the database record is not JSON', plant: () => new Promise((resolve, reject) => {
    const open = indexedDB.open('island-heist', 1);
    open.onsuccess = () => {
      const tx = open.result.transaction(['progress'], 'readwrite');
      tx.objectStore('progress').put('{"format": "island-heist-progress", "vers', 'progress');
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    };
  }), copy: 'database'},
  {name: 'the journal holds another program\'s data', plant: async () => {
    localStorage.setItem('island-heist/progress/journal', '{"format": "someone-else", "values": {}}');
  }, copy: 'journal'},
];

for (const bad of damaged) {
  test(`damaged progress is kept aside and the game starts fresh: ${bad.name}`, async () => {
    const context = await freshContext();
    const first = await openGame(context, url);
    await first.page.evaluate(bad.plant);
    await first.page.close();
    const next = await openGame(context, url);
    const line = await waitForLine(next.lines, /is not readable Island Heist progress/, 5000);
    assert.match(line.text, new RegExp(`\\(${bad.copy} copy\\).*kept aside as "progress\\.${bad.copy}\\.corrupt-\\d{8}-\\d{6}"`));
    const st = await state(next.page);
    assert.equal(mainFields(st).lvl, 0);
    const kept = await next.page.evaluate(() => new Promise(resolve => {
      const open = indexedDB.open('island-heist', 1);
      open.onsuccess = () => {
        const all = open.result.transaction(['aside']).objectStore('aside').getAllKeys();
        all.onsuccess = () => resolve(all.result);
      };
    }));
    assert.equal(kept.length, 1, `kept aside: ${kept}`);
    // Said once: the next start finds nothing wrong.
    await next.page.close();
    const third = await openGame(context, url);
    await sleep(500);
    assert.ok(!third.lines.some(l => /not readable/.test(l.text)), 'the damaged copy was reported again');
    await context.close();
  });
}

test('a write that reached only localStorage before the tab closed wins, and goes to the database', async () => {
  const context = await freshContext();
  const first = await openGame(context, url);
  // What a tab closed between a house clear and IndexedDB's commit leaves: the journal one write ahead.
  await first.page.evaluate(() => localStorage.setItem('island-heist/progress/journal', JSON.stringify(
    {format: 'island-heist-progress', version: 1, sequence: 1000, values: {lvl: 2, money: 250}})));
  await first.page.close();
  const next = await openGame(context, url);
  const st = await state(next.page);
  assert.equal(mainFields(st).lvl, 2);
  assert.ok(shownTexts(st).includes('250$'), `shown texts: ${shownTexts(st)}`);
  // Once the database holds it, the journal is cleared.
  await next.page.waitForFunction(() => localStorage.getItem('island-heist/progress/journal') === null, {timeout: 10000});
  const record = await next.page.evaluate(() => new Promise(resolve => {
    const open = indexedDB.open('island-heist', 1);
    open.onsuccess = () => {
      const get = open.result.transaction(['progress']).objectStore('progress').get('progress');
      get.onsuccess = () => resolve(JSON.parse(get.result));
    };
  }));
  assert.equal(record.values.lvl, 2);
  assert.ok(record.sequence > 1000);
  await context.close();
});

test('a journal the database already holds, left by a tab closed before it was cleared, goes at the next start', async () => {
  const context = await freshContext();
  const first = await openGame(context, url);
  // What a tab closed between IndexedDB's commit and the journal's clearing leaves: the same write in both.
  const written = JSON.stringify({format: 'island-heist-progress', version: 1, sequence: 1000, values: {lvl: 2, money: 250}});
  await first.page.evaluate(text => new Promise((resolve, reject) => {
    localStorage.setItem('island-heist/progress/journal', text);
    const open = indexedDB.open('island-heist', 1);
    open.onsuccess = () => {
      const tx = open.result.transaction(['progress'], 'readwrite');
      tx.objectStore('progress').put(text, 'progress');
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error);
    };
  }), written);
  await first.page.close();
  const next = await openGame(context, url);
  const st = await state(next.page);
  assert.equal(mainFields(st).lvl, 2);
  assert.ok(shownTexts(st).includes('250$'), `shown texts: ${shownTexts(st)}`);
  assert.equal(await next.page.evaluate(() => localStorage.getItem('island-heist/progress/journal')), null);
  await context.close();
});

// A browser that keeps part of its storage from the page (a private window, a site setting). Each runs in the
// page on its own, so each is whole.
const noIndexedDB = () => Object.defineProperty(window, 'indexedDB', {get() { throw new DOMException('denied', 'SecurityError'); }});

test('without IndexedDB the progress is kept in localStorage, and said so', async () => {
  const context = await freshContext();
  const first = await openGame(context, url, {prepare: noIndexedDB});
  await waitForLine(first.lines, /IndexedDB is not available .*kept in localStorage only/, 5000);
  // A cleared house as the store writes it, in the one place this browser leaves it.
  await first.page.evaluate(() => localStorage.setItem('island-heist/progress/journal', JSON.stringify(
    {format: 'island-heist-progress', version: 1, sequence: 5, values: {lvl: 1, money: 100}})));
  await first.page.close();
  for (let start = 0; start < 2; start++) {
    const again = await openGame(context, url, {prepare: noIndexedDB});
    const st = await state(again.page);
    assert.equal(mainFields(st).lvl, 1, `start ${start}`);
    assert.ok(shownTexts(st).includes('100$'), `start ${start}: shown texts ${shownTexts(st)}`);
    // Nothing clears the journal here: it is the progress.
    assert.ok(await again.page.evaluate(() => localStorage.getItem('island-heist/progress/journal') !== null));
    await again.page.close();
  }
  await context.close();
});

test('with no storage at all the page says the progress cannot be kept, and does not pretend', async () => {
  const context = await freshContext();
  const {failure, lines} = await openGame(context, url, {expectFailure: true, prepare: () => {
    Object.defineProperty(window, 'indexedDB', {get() { throw new DOMException('denied', 'SecurityError'); }});
    Object.defineProperty(window, 'localStorage', {get() { throw new DOMException('denied', 'SecurityError'); }});
  }});
  assert.match(failure, /cannot keep saved progress in this browser: no IndexedDB \(SecurityError\) and no localStorage \(SecurityError/);
  assert.ok(lines.some(l => l.type === 'error' && /cannot keep saved progress/.test(l.text)));
  await context.close();
});

test('a second tab on the same progress is told the first has it, and starts once that one is closed', async () => {
  const context = await freshContext();
  const first = await openGame(context, url);
  const second = await openGame(context, url, {expectFailure: true});
  assert.match(second.failure, /the saved progress is in use by another tab of Island Heist/);
  await first.page.close();
  await second.page.reload();
  await second.page.waitForFunction('window.heistStartedAt', {timeout: 60000});
  assert.equal(await second.page.$eval('#failure', e => e.textContent), '');
  await context.close();
});
