// The browser build's figures, measured rather than tested: what a phone downloads (each file raw and
// gzip-compressed), the time from opening the page to its first drawn frame, and the frame time in
// headless chromium (SwiftShader draws WebGL on the CPU, so frames here are far slower than a phone's GPU).
//   node tests/web/measure.mjs [--runs N] [--ratio R]
import {readFileSync} from 'node:fs';
import {gzipSync} from 'node:zlib';
import path from 'node:path';
import {serve, launch, site, phone, sleep} from './support.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const runs = arg('--runs', 3), ratio = arg('--ratio', 1);

let raw = 0, packed = 0;
for (const f of ['index.html', 'page.js', 'heist.js', 'heist.wasm', 'heist.data']) {
  const bytes = readFileSync(path.join(site, f));
  const gz = gzipSync(bytes, {level: 9}).length;
  raw += bytes.length;
  packed += gz;
  console.log(`${f.padEnd(11)} ${(bytes.length / 1024).toFixed(0).padStart(6)} KiB, gzip -9 ${(gz / 1024).toFixed(0).padStart(6)} KiB`);
}
console.log(`${'download'.padEnd(11)} ${(raw / 1024).toFixed(0).padStart(6)} KiB, gzip -9 ${(packed / 1024).toFixed(0).padStart(6)} KiB`);

const {server, url} = await serve();
const browser = await launch();
const viewport = {...phone, deviceScaleFactor: ratio};
for (let run = 1; run <= runs; run++) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({viewport, userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) Mobile'});
  await page.goto(url);
  await page.waitForFunction('window.heistFirstFrameAt', {timeout: 60000});
  const firstFrame = await page.evaluate(() => window.heistFirstFrameAt);
  await sleep(2000);  // past the start's one-off work
  const a = await page.evaluate(() => ({t: performance.now(), f: Module.heistState().state.frame}));
  await sleep(5000);
  const b = await page.evaluate(() => ({t: performance.now(), s: Module.heistState()}));
  const interval = (b.t - a.t) / (b.s.state.frame - a.f);
  console.log(`run ${run}: first frame ${firstFrame.toFixed(0)} ms after opening; a frame every ${interval.toFixed(1)} ms ` +
              `(${(1000 / interval).toFixed(1)} a second) at ${viewport.width * ratio}x${viewport.height * ratio}; ` +
              `the game's own work ${b.s.frameMs.toFixed(1)} ms a frame`);
  await context.close();
}
await browser.close();
server.close();
