// What the page's tests stand on: a static server for build/web on 127.0.0.1, Debian's chromium headless
// (SwiftShader's WebGL 2) through puppeteer-core, and a page opened at a phone's size with touch.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {existsSync} from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const site = process.env.HEIST_WEB_SITE || path.resolve(here, '../../build/web');
export const chromiumPath = process.env.HEIST_CHROMIUM || '/usr/bin/chromium';

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream', '.png': 'image/png'};

// Serves the built site; only files inside it, by their own names.
export async function serve() {
  if (!existsSync(path.join(site, 'heist.wasm'))) throw new Error(`${site} has no heist.wasm: build it with bash scripts/web --build-only`);
  const server = createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const file = path.resolve(site, '.' + (name === '/' ? '/index.html' : name));
    if (!file.startsWith(site + path.sep)) { res.writeHead(403).end(); return; }
    try {
      const body = await readFile(file);
      res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store'});
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  return {server, url: `http://127.0.0.1:${server.address().port}/`};
}

export async function launch() {
  return puppeteer.launch({
    executablePath: chromiumPath, headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
           '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
           // As on a phone: no sound before the player touches the page.
           '--autoplay-policy=user-gesture-required']});
}

// A phone: 390 x 844 CSS pixels, touch. Pixel ratio 1 keeps SwiftShader's frames quick; one test checks 3.
export const phone = {width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true};

// Opens the page in `context` and waits for the game's first frames. Collects the console's lines.
// `prepare` runs in the page before any of its own scripts (to take a browser feature away, say).
export async function openGame(context, url, {query = '', viewport = phone, prepare = null, expectFailure = false} = {}) {
  const page = await context.newPage();
  if (prepare) await page.evaluateOnNewDocument(prepare);
  const lines = [];
  page.on('console', m => lines.push({type: m.type(), text: m.text()}));
  page.on('pageerror', e => lines.push({type: 'pageerror', text: e.message}));
  await page.emulate({viewport, userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) Mobile'});
  const opened = Date.now();
  await page.goto(url + query);
  await page.waitForFunction('window.heistStartedAt || document.title.includes("failed")', {timeout: 60000});
  const failure = await page.$eval('#failure', e => e.textContent);
  if (expectFailure) return {page, lines, failure};
  if (failure) throw new Error('the game did not start: ' + failure);
  await waitFrames(page, 3);
  return {page, lines, firstFrameMs: Date.now() - opened};
}

export const state = page => page.evaluate(() => Module.heistState());

export async function waitFrames(page, n) {
  const start = (await state(page)).state.frame;
  await page.waitForFunction(f => Module.heistState().state.frame >= f, {timeout: 60000, polling: 100}, start + n);
}

// Game time, not the clock's: a busy machine's slow frames each cover at most 0.1 s of the game.
export async function waitGameTime(page, seconds) {
  const start = (await state(page)).state.time;
  await page.waitForFunction(t => Module.heistState().state.time >= t, {timeout: 120000, polling: 50}, start + seconds);
}

export async function waitForLine(lines, pattern, ms) {
  const until = Date.now() + ms;
  for (;;) {
    const found = lines.find(l => pattern.test(l.text));
    if (found) return found;
    if (Date.now() > until) throw new Error(`no console line matched ${pattern} in ${ms} ms; saw:\n` + lines.map(l => l.text).slice(-15).join('\n'));
    await new Promise(r => setTimeout(r, 100));
  }
}

// Objects of the state dump, and what they hold.
export const objects = st => st.state.objects;
export const byName = (st, name) => objects(st).find(o => o.name === name);
export const component = (o, type) => o && o.components.find(c => c.type === type);
export const shownTexts = st => objects(st).filter(o => o.activeInHierarchy)
  .flatMap(o => o.components.filter(c => c.type === 'UIText').map(c => c.fields.text));

export const sleep = ms => new Promise(r => setTimeout(r, ms));
