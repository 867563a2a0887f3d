// The window itself: its title and size, the page from the compiled-in table,
// the loading screen, and outside links handed to the system's handler.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { startApp, screenshot, waitFor, makeHome, cleanup } from '../lib/harness.mjs';

let app;
let home;
let recorded;

before(async () => {
  home = makeHome('shell');
  recorded = path.join(home, 'opened-urls.txt');
  // No account server: the page must come up from the binary alone.
  app = await startApp({ home, recordUrls: recorded, env: { QUAVEL_API_ORIGIN: 'http://127.0.0.1:9' } });
});

after(async () => {
  await app?.stop();
  cleanup(home);
});

test('the window is titled Quavel and opens at 1280×840', async () => {
  const { driver } = app;
  await waitFor(async () => (await driver.getTitle()) === 'Quavel', { what: 'the title' });
  const [w, h] = await driver.executeScript('return [window.innerWidth, window.innerHeight]');
  assert.equal(w, 1280);
  assert.equal(h, 840);
});

test('the page came from the compiled-in table, not the network or the disk', async () => {
  const { driver } = app;
  const info = await driver.executeScript(`
    return {
      protocol: location.protocol,
      host: location.host,
      hash: location.hash,
      resources: performance.getEntriesByType('resource').map((e) => e.name),
      hasBridge: typeof window.quavel === 'object' && typeof window.quavel.call === 'function',
    };`);
  assert.equal(info.protocol, 'quavel:');
  assert.equal(info.host, 'localhost');
  assert.ok(info.hasBridge);
  for (const url of info.resources) assert.match(url, /^quavel:\/\/localhost\//);
  const version = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.quavel.call('host.info').then((v) => done(v.version), (e) => done('error: ' + e.message));`);
  assert.equal(version, '1.0.4');
});

test('the loading screen came first, with its texts, then the sign-in screen', async () => {
  const { driver } = app;
  const marks = await driver.executeScript(
    "return performance.getEntriesByName('quavel:loading-screen').map((m) => m.detail)");
  assert.ok(marks.length >= 1, 'the loading screen was never shown');
  assert.ok(
    ['Verifying your secure vault…', 'Syncing financial instincts…'].includes(marks[0].message),
    `loading message: ${marks[0].message}`);
  assert.equal(marks[0].submessage, 'Financial Instincts');
  await waitFor(async () => (await driver.findElement(By.css('body')).getText()).includes('Welcome back'), {
    what: 'the sign-in screen',
  });
  await screenshot(driver, 'shell-sign-in');
});

test('a _blank https link goes to the system handler and the page stays', async () => {
  const { driver } = app;
  const before = await driver.executeScript('return location.href');
  await driver.executeScript(`
    const a = document.createElement('a');
    a.id = 'e2e-outside-link';
    a.href = 'https://example.com/help?from=e2e';
    a.target = '_blank';
    a.textContent = 'Help';
    a.style.cssText = 'position:fixed;top:8px;left:8px;z-index:99999;padding:8px;background:#fff;color:#000';
    document.body.appendChild(a);`);
  await driver.findElement(By.id('e2e-outside-link')).click();
  const opened = await waitFor(() => existsSync(recorded) && readFileSync(recorded, 'utf8').trim(), {
    what: 'the recorded address',
  });
  assert.equal(opened, 'https://example.com/help?from=e2e');
  assert.equal(await driver.executeScript('return location.href'), before);
});

test('the window cannot be shrunk below 420×640', async () => {
  const { driver } = app;
  await driver.manage().window().setRect({ width: 300, height: 300 });
  const [w, h] = await waitFor(async () => {
    const size = await driver.executeScript('return [window.innerWidth, window.innerHeight]');
    return size[0] < 1280 ? size : null;
  }, { what: 'the resize' });
  assert.ok(w >= 420, `width ${w}`);
  assert.ok(h >= 640, `height ${h}`);
  await screenshot(driver, 'shell-minimum-size');
});
