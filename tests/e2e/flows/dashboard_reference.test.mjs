// The dashboard on the reference ledger (100,000 transactions over ten years)
// in the real window: its figures drawn on opening the ledger, and again at
// every start of the program with the ledger saved, sealed, in its file.
// Prints how long each start took to the dashboard drawn (a figure for the
// closing note, never asserted).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup, keepLog, measureProgram } from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv } from '../lib/account.mjs';
import { bridgeCall } from '../lib/ledger.mjs';
import { shownText } from '../lib/forms.mjs';
import { programRssKiB, programStartedAtMs } from '../lib/process.mjs';
import { isShown, pageOf, resizeTo, shotsAtBothWidths, WIDE } from '../lib/page.mjs';

const makerBin = process.env.QUAVEL_REFERENCE_LEDGER_TOOL;
const STARTS = 5;

let server;
let app;
let home;

before(async () => {
  server = await startServer();
});

after(async () => {
  await app?.stop();
  await server?.stop();
  if (home) cleanup(home);
});

// The dashboard marks the moment its first figures are drawn.
const DRAWN_MARK = 'quavel:dashboard-drawn';

async function waitForDashboard(driver) {
  await waitFor(async () => (await driver.findElements(By.css('[data-figure="total"]'))).length === 1,
    { what: 'the dashboard drawn', timeoutMs: 30000 });
}

async function drawnAtMs(driver) {
  return driver.executeScript(
    `const mark = performance.getEntriesByName(arguments[0])[0];
     return mark ? performance.timeOrigin + mark.startTime : null;`,
    DRAWN_MARK);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test('dashboard on 100,000 transactions: figures, charts, and the start of the program to the dashboard drawn', { skip: !makerBin && 'QUAVEL_REFERENCE_LEDGER_TOOL is not set' }, async () => {
  home = makeHome('dashboard-ref');
  const ledgerFile = path.join(home, 'Documents', 'reference.sqlite');
  execFileSync(makerBin, [ledgerFile], { stdio: 'ignore' });
  app = await startApp({ home, env: serverEnv(server), dialogAnswers: [`open ${ledgerFile}`] });
  let driver = app.driver;
  const page = () => pageOf(driver);
  try {
    await resizeTo(driver, WIDE);
    await registerUser(app, server, newUser('dana', 'Dana Ruiz'), 'dashboard-ref');
    const opened = await bridgeCall(driver, 'setup.openFile');
    assert.equal(opened.kind, 'opened', JSON.stringify(opened));
    await driver.executeScript("location.hash = '#/'");
    await waitForDashboard(driver);

    // Every section is there: six wallets, the first four of twenty budgets, both charts.
    const text = await shownText(driver);
    for (const words of ['Total balance', 'Add transaction', 'View transactions', '6-month overview', 'Wallets', 'Budgets'])
      assert.ok(text.includes(words), words);
    assert.match(text, /\d+ recurring payments scheduled pending/);
    assert.equal((await driver.findElements(By.css('.dashboard-wallet'))).length, 6);
    assert.equal((await driver.findElements(By.css('.dashboard-budget'))).length, 4);
    assert.equal((await driver.findElements(By.css('.months-bar'))).length, 12, 'two bars for each of six months');
    assert.ok(await isShown(driver, '.balance-line path'), 'the balance line');
    await shotsAtBothWidths(driver, 'dashboard-reference');

    // Starts of the program with the ledger saved in its file, sealed.
    const startsMs = [];
    const pageStartsMs = [];
    for (let i = 0; i < STARTS; i += 1) {
      app = await app.restart();
      driver = app.driver;
      // The mark follows the drawing by a frame.
      let drawnAt = null;
      await waitFor(async () => (drawnAt = await drawnAtMs(driver)) !== null,
        { what: 'the dashboard drawn after the start', timeoutMs: 30000 });
      const startedAt = programStartedAtMs(home);
      startsMs.push(drawnAt - startedAt);
      // Split at the page's own start: before it, the window and WebKit
      // (and the driver's session) start; after it, the page and the core.
      const pageStartedAt = await driver.executeScript('return performance.timeOrigin');
      pageStartsMs.push(pageStartedAt - startedAt);
    }
    assert.equal(await page().route(), '/');
    const rssMiB = programRssKiB(home) / 1024;

    // The same starts as a user makes them, without the driver's session:
    // the program reports the dashboard drawn itself and quits.
    await app.stop();
    const ownStartsMs = [];
    for (let i = 0; i < STARTS; i += 1) ownStartsMs.push(measureProgram(home, '--measure-dashboard', { env: serverEnv(server) }));
    app = null;

    const summary = (values) => `median ${Math.round(median(values))} ms (${values.map((ms) => Math.round(ms)).join(', ')})`;
    console.log(`start of the program to the dashboard drawn on the reference ledger: ${summary(ownStartsMs)} ` +
      `as a user starts it; under WebDriver ${summary(startsMs)}, of which the page started after a median ` +
      `${Math.round(median(pageStartsMs))} ms; resident memory with the dashboard shown ${rssMiB.toFixed(1)} MB`);
  } catch (e) {
    await screenshot(driver, 'dashboard-reference-failure').catch(() => {});
    console.log('page text at the failure:', await shownText(driver).catch(() => '?'));
    throw e;
  } finally {
    keepLog(home, 'dashboard-ref');
  }
});
