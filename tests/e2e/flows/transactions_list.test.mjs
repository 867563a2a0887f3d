// The transactions list on the reference ledger (100,000 transactions over
// ten years) in the real window: a month opens with its rows drawn and only a
// window of them in the document; "All Years · All Months" scrolls to its
// oldest day; a search across every year; a filter with its chip; a row
// opens its detail. Prints how long the first rows took to appear after
// navigating and the program's resident memory with the list open (figures
// for the closing note, never asserted).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup, keepLog } from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv } from '../lib/account.mjs';
import { bridgeCall } from '../lib/ledger.mjs';
import { shownText, waitForShown } from '../lib/forms.mjs';
import { programRssKiB } from '../lib/process.mjs';
import { isShown, pageOf, resizeTo, shotsAtBothWidths, WIDE } from '../lib/page.mjs';

const makerBin = process.env.QUAVEL_REFERENCE_LEDGER_TOOL;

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

const rowsInDocument = (driver) => driver.executeScript("return document.querySelectorAll('.transaction-row').length");

// Navigates and measures, in the page, the time until the first row is drawn.
function navigateAndTimeFirstRows(driver, hash) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const t0 = performance.now();
     location.hash = arguments[0];
     const poll = () => {
       if (document.querySelector('.transaction-row')) done(performance.now() - t0);
       else if (performance.now() - t0 > 20000) done(-1);
       else requestAnimationFrame(poll);
     };
     requestAnimationFrame(poll);`,
    hash);
}

test('transactions list on 100,000 transactions: a month, all years to the end, search, filter, a row', { skip: !makerBin && 'QUAVEL_REFERENCE_LEDGER_TOOL is not set' }, async () => {
  home = makeHome('list');
  const ledgerFile = path.join(home, 'Documents', 'reference.sqlite');
  execFileSync(makerBin, [ledgerFile], { stdio: 'ignore' });
  app = await startApp({ home, env: serverEnv(server), dialogAnswers: [`open ${ledgerFile}`] });
  const { driver } = app;
  const page = pageOf(driver);
  try {
    await driver.manage().setTimeouts({ script: 60000 });
    await resizeTo(driver, WIDE);
    await registerUser(app, server, newUser('lena', 'Lena Marsh'), 'list');
    const opened = await bridgeCall(driver, 'setup.openFile');
    assert.equal(opened.kind, 'opened', JSON.stringify(opened));
    await driver.executeScript("location.hash = '#/'");
    await waitFor(async () => (await page.route()) === '/' && (await isShown(driver, '[data-testid="sidebar"]')), {
      what: 'the main layout on the reference ledger',
      timeoutMs: 30000,
    });

    // One month: its rows drawn, only a window of them in the document.
    const firstRowsMs = await navigateAndTimeFirstRows(driver, '#/transactions?year=2024&month=6');
    assert.ok(firstRowsMs >= 0, 'rows appeared');
    await waitForShown(driver, 'Spending by Category');
    const monthRows = await rowsInDocument(driver);
    assert.ok(monthRows > 0 && monthRows < 200, `a window of rows, not the month's 800 (${monthRows})`);
    await shotsAtBothWidths(driver, 'list-month');

    // Again from another screen, once the ledger's records are in memory.
    await driver.executeScript("location.hash = '#/wallets'");
    await waitFor(async () => (await driver.findElements(By.css('.wallet-card'))).length > 0, { what: 'the wallets screen' });
    const againRowsMs = await navigateAndTimeFirstRows(driver, '#/transactions?year=2024&month=5');
    assert.ok(againRowsMs >= 0, 'rows appeared again');

    // All years and all months: 100,000 rows, still a window; the end is the oldest day.
    await driver.executeScript("location.hash = '#/transactions?year=all&month=all'");
    await waitFor(async () => (await driver.findElements(By.css('[data-kind="year"]'))).length === 1, { what: 'the All Years chip' });
    await waitFor(async () => (await rowsInDocument(driver)) > 0, { what: 'rows of all years' });
    assert.ok((await rowsInDocument(driver)) < 200, 'a window of rows');
    const lastHeader = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const list = document.querySelector('.list-lines');
       let scroller = list.parentElement;
       while (scroller && !/(auto|scroll)/.test(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
       scroller = scroller || document.scrollingElement;
       const started = performance.now();
       const step = () => {
         scroller.scrollTop = scroller.scrollHeight;
         const headers = [...document.querySelectorAll('.day-header')];
         const last = headers[headers.length - 1];
         const atEnd = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 2;
         if (atEnd && last && !document.querySelector('.list-line [data-placeholder], .list-line-placeholder')) {
           setTimeout(() => done(last.textContent), 300);
         } else if (performance.now() - started > 30000) done(null);
         else setTimeout(step, 100);
       };
       step();`);
    assert.ok(lastHeader, 'the end of the list was reached');
    assert.match(lastHeader, /Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec/);
    assert.ok((await rowsInDocument(driver)) < 200, 'still a window of rows at the end');
    await shotsAtBothWidths(driver, 'list-all-years-end');

    // A search across every year: the banner counts what it found.
    await driver.executeScript("location.hash = '#/transactions?year=2024&month=6'");
    await waitForShown(driver, 'Spending by Category');
    await driver.findElement(By.css('button[aria-label="Search transactions"]')).click();
    const search = await driver.findElement(By.css('input[placeholder="Search transactions…"]'));
    await search.sendKeys('market');
    await waitFor(async () => /Searching all transactions for "market" \([\d,]+ found\)/.test(await shownText(driver)),
      { what: 'the search banner' });
    await shotsAtBothWidths(driver, 'list-search');
    await page.button('Clear Search').click();
    await waitFor(async () => !(await shownText(driver)).includes('Searching all transactions'), { what: 'the search cleared' });

    // A filter: income only, with its chip.
    await driver.findElement(By.css('button[aria-label="Filter Transactions"]')).click();
    await page.waitForText('Filter & View Options');
    await (await driver.findElement(By.css('[role="dialog"]'))).findElement(By.xpath('.//button[normalize-space()="Income"]')).click();
    await shotsAtBothWidths(driver, 'list-filter');
    await page.button('Done').click();
    await waitFor(async () => (await driver.findElements(By.css('[data-kind="type"]'))).length === 1, { what: 'the Income chip' });
    await waitForShown(driver, 'Filtered by:');

    // A row opens its detail.
    await waitFor(async () => (await rowsInDocument(driver)) > 0, { what: 'income rows' });
    await driver.findElement(By.css('.transaction-row')).click();
    await waitFor(async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 1, { what: 'the detail view' });
    await waitFor(async () => /\+\$/.test(await driver.findElement(By.css('[role="dialog"]')).getText()), { what: 'an income amount' });
    await shotsAtBothWidths(driver, 'list-detail');

    console.log(`first rows drawn ${Math.round(firstRowsMs)} ms after the first navigation to the list, ` +
      `${Math.round(againRowsMs)} ms when coming back from another screen; ` +
      `program resident memory with the list open ${(programRssKiB(home) / 1024).toFixed(1)} MB`);
  } catch (e) {
    await screenshot(driver, 'list-failure').catch(() => {});
    console.log('page text at the failure:', await shownText(driver).catch(() => '?'));
    throw e;
  } finally {
    keepLog(home, 'list');
  }
});
