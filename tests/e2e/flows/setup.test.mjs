// A new user's way to a ledger in the real window: a local file made through
// the save dialog, a cloud ledger, each coming back after a restart with no
// dialog at all, and the device guide bringing the local file to a second
// device behind the e-mailed authorisation code. The file dialogs are
// answered by the program's automation seam, never by faking a provider.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup, keepLog, unusedDialogAnswers } from '../lib/harness.mjs';
import { latestCode, newUser, registerUser, serverEnv, signIn } from '../lib/account.mjs';
import { addTransaction, transactionTitles } from '../lib/ledger.mjs';
import { isShown, pageOf, resizeTo } from '../lib/page.mjs';

// A line no dialog should ever use: while it is still in the answers file,
// no dialog was asked after the scripted ones.
const SENTINEL = 'cancel';
const SEALED_MAGIC = 'QUAVEL1';
const WIDE = { width: 1280, height: 840 };
const NARROW = { width: 420, height: 800 };
const SIDEBAR_ENTRIES = ['Dashboard', 'Transactions', 'Wallets', 'Budgets', 'Goals', 'Categories', 'Price Tracker', 'Money Coach', 'Settings'];
const BOTTOM_BAR_PLACES = ['Home', 'Transact', 'Budgets', 'More'];

let server;
const homes = [];
const running = new Set();
// The home and the run of the flow under way, for the evidence of a failure.
let current = { app: null, home: null };
// Flow 1 leaves its user and ledger file for the second device.
let localUser;
let localLedger;

function home(label) {
  const h = makeHome(label);
  homes.push(h);
  current.home = h;
  return h;
}

async function launch(options) {
  const app = await startApp({ env: serverEnv(server), ...options });
  running.add(app);
  current.app = app;
  return app;
}

async function restart(app) {
  running.delete(app);
  const next = await app.restart();
  running.add(next);
  current.app = next;
  return next;
}

async function stop(app) {
  running.delete(app);
  await app.stop();
}

// The labels of the setup screen's tabs, in order.
async function tabLabels(driver) {
  const tabs = await driver.findElements(By.css('[role="tab"]'));
  return Promise.all(tabs.map((t) => t.getText()));
}

async function selectTab(driver, label) {
  await driver.findElement(By.xpath(`//*[@role="tab"][normalize-space()="${label}"]`)).click();
  await waitFor(
    async () =>
      (await driver.findElement(By.xpath(`//*[@role="tab"][normalize-space()="${label}"]`)).getAttribute('aria-selected')) ===
      'true',
    { what: `the ${label} tab selected` });
}

// The main layout on the dashboard route: on a wide window the sidebar with
// the brand and its entries, and no bottom bar.
async function waitForLayout(driver, what) {
  const page = pageOf(driver);
  await waitFor(async () => (await page.route()) === '/' && (await isShown(driver, '[data-testid="sidebar"]')), {
    what: `the main layout (${what})`,
    timeoutMs: 30000,
  });
  const sidebar = await driver.findElement(By.css('[data-testid="sidebar"]'));
  const text = await sidebar.getText();
  assert.match(text, /Quavel/, 'the brand in the sidebar');
  const entries = await sidebar.findElements(By.css('nav a'));
  assert.deepEqual(await Promise.all(entries.map((e) => e.getText())), SIDEBAR_ENTRIES);
  assert.ok(text.includes('Add Transaction'), 'the sidebar offers "Add Transaction"');
  assert.equal(await isShown(driver, '[data-testid="bottom-bar"]'), false, 'no bottom bar on a wide window');
}

// Wide and narrow screenshots of the layout; on the narrow window the bottom
// bar replaces the sidebar.
async function checkLayoutWidths(driver, shots) {
  await resizeTo(driver, WIDE);
  await waitForLayout(driver, 'wide window');
  await screenshot(driver, `${shots}-layout-wide`);

  await resizeTo(driver, NARROW);
  await waitFor(async () => isShown(driver, '[data-testid="bottom-bar"]'), { what: 'the bottom bar on a narrow window' });
  assert.equal(await isShown(driver, '[data-testid="sidebar"]'), false, 'no sidebar on a narrow window');
  const bar = await driver.findElement(By.css('[data-testid="bottom-bar"]'));
  const places = await bar.findElements(By.css('.layout-bottom-place'));
  assert.deepEqual(await Promise.all(places.map((p) => p.getText())), BOTTOM_BAR_PLACES);
  assert.equal((await bar.findElements(By.css('button[aria-label="Add Transaction"]'))).length, 1, 'the raised add button');
  // The bar sits on the window's bottom edge, across its whole width.
  const [viewWidth, viewHeight] = await driver.executeScript(
    'return [document.documentElement.clientWidth, window.innerHeight]');
  const rect = await bar.getRect();
  assert.equal(Math.round(rect.x), 0);
  assert.equal(Math.round(rect.width), viewWidth);
  assert.ok(Math.abs(rect.y + rect.height - viewHeight) <= 1, `bottom bar ends at ${rect.y + rect.height} of ${viewHeight}`);
  await screenshot(driver, `${shots}-layout-narrow`);

  // The add screen has the whole window: no bottom bar there.
  const page = pageOf(driver);
  await bar.findElement(By.css('button[aria-label="Add Transaction"]')).click();
  await page.waitForRoute('/add');
  await waitFor(async () => !(await isShown(driver, '[data-testid="bottom-bar"]')), { what: 'no bottom bar on /add' });
  await driver.executeScript('history.back()');
  await waitFor(async () => (await page.route()) === '/', { what: 'back on the dashboard route' });
  await waitFor(async () => isShown(driver, '[data-testid="bottom-bar"]'), { what: 'the bottom bar again' });
  await resizeTo(driver, WIDE);
}

function assertSealedLedger(file) {
  assert.ok(existsSync(file), `${file} exists`);
  assert.equal(readFileSync(file).subarray(0, SEALED_MAGIC.length).toString('latin1'), SEALED_MAGIC);
}

// The server's stored cloud files, one per account.
function cloudFiles() {
  const folder = path.join(server.dataDir, 'cloud');
  if (!existsSync(folder)) return [];
  return readdirSync(folder).filter((f) => f.endsWith('.bin')).map((f) => path.join(folder, f));
}

// From sign-up to the first-time setup screen with only "Create" and "Cloud".
async function registerToFirstTimeSetup(app, user, shots) {
  const page = pageOf(app.driver);
  await registerUser(app, server, user, shots);
  await page.waitForText('Set up your database', { what: 'the first-time setup heading', timeoutMs: 20000 });
  assert.deepEqual(await tabLabels(app.driver), ['Create', 'Cloud']);
  await screenshot(app.driver, `${shots}-setup-first-time`);
}

// Runs a flow; when it fails, the window as it was and the program's log
// are kept next to the screenshots.
function flow(name, shots, body) {
  test(name, async (t) => {
    current = { app: null, home: null };
    try {
      await body(t);
    } catch (e) {
      if (current.app && running.has(current.app)) await screenshot(current.app.driver, `${shots}-failure`).catch(() => {});
      throw e;
    } finally {
      if (current.home) keepLog(current.home, shots);
    }
  });
}

before(async () => {
  server = await startServer();
});

after(async () => {
  for (const app of running) await app.stop();
  await server?.stop();
  for (const h of homes) cleanup(h);
});

flow('a local ledger: create through the save dialog, then come back to it after a restart', 'setup-local', async () => {
  const deviceHome = home('setup-local');
  const ledger = path.join(deviceHome, 'Documents', 'quavel.sqlite');
  const user = newUser('lena', 'Lena Park');
  // The first save dialog is cancelled, the second one chooses the file.
  let app = await launch({ home: deviceHome, dialogAnswers: ['save cancel', `save ${ledger}`, SENTINEL] });
  const { driver } = app;
  const page = pageOf(driver);

  await registerToFirstTimeSetup(app, user, 'setup-local');
  await selectTab(driver, 'Create');
  assert.equal(await page.field('e.g. John').getAttribute('value'), user.name, 'the profile name is prefilled');
  await screenshot(driver, 'setup-local-create-panel');
  await page.button('Create Database').click();
  await page.waitForText('File selection cancelled', { what: 'the cancelled save dialog reported' });
  assert.equal(existsSync(ledger), false, 'a cancelled dialog makes no file');
  await screenshot(driver, 'setup-local-save-cancelled');
  await page.button('Create Database').click();

  await waitForLayout(driver, 'after creating the ledger');
  assert.deepEqual(unusedDialogAnswers(deviceHome), [SENTINEL], 'the two save dialogs and no other');
  assertSealedLedger(ledger);
  await checkLayoutWidths(driver, 'setup-local');
  // An edit made just before quitting, well inside the autosave delay: the
  // program's last save on closing keeps it.
  await addTransaction(driver, 'Coffee before quitting');

  app = await restart(app);
  await waitForLayout(app.driver, 'after the restart');
  await screenshot(app.driver, 'setup-local-after-restart');
  assert.deepEqual(unusedDialogAnswers(deviceHome), [SENTINEL], 'the restart asked no dialog');
  assertSealedLedger(ledger);
  assert.ok((await transactionTitles(app.driver)).includes('Coffee before quitting'), 'the last edit survived the restart');
  await stop(app);

  localUser = user;
  localLedger = ledger;
});

flow('a cloud ledger: create it on the cloud tab, then come back to it after a restart', 'setup-cloud', async () => {
  const deviceHome = home('setup-cloud');
  const user = newUser('omar', 'Omar Reyes');
  const cloudBefore = cloudFiles();
  let app = await launch({ home: deviceHome, dialogAnswers: [SENTINEL] });
  const { driver } = app;
  const page = pageOf(driver);

  await registerToFirstTimeSetup(app, user, 'setup-cloud');
  await selectTab(driver, 'Cloud');
  await page.waitForText('Set up your new cloud database.', { what: 'the cloud panel without a cloud copy', timeoutMs: 20000 });
  assert.equal(await page.field('e.g. John').getAttribute('value'), user.name, 'the profile name is prefilled');
  await screenshot(driver, 'setup-cloud-panel');
  await page.button('Create Cloud Database').click();

  await waitForLayout(driver, 'after creating the cloud ledger');
  await screenshot(driver, 'setup-cloud-layout');
  assert.deepEqual(unusedDialogAnswers(deviceHome), [SENTINEL], 'the cloud needs no file dialog');
  assert.equal(existsSync(path.join(deviceHome, 'Documents', 'quavel.sqlite')), false, 'no local file was made');
  const uploaded = cloudFiles().filter((f) => !cloudBefore.includes(f));
  assert.equal(uploaded.length, 1, 'one cloud copy for the new account');
  assertSealedLedger(uploaded[0]);

  app = await restart(app);
  await waitForLayout(app.driver, 'after the restart');
  await screenshot(app.driver, 'setup-cloud-after-restart');
  assert.deepEqual(unusedDialogAnswers(deviceHome), [SENTINEL], 'the restart asked no dialog');
  await stop(app);
});

flow('the device guide on a second device: import the local file behind the e-mailed code', 'setup-device', async (t) => {
  if (!localUser) {
    t.skip('needs the local ledger of the first flow');
    return;
  }
  const deviceHome = home('setup-device');
  // The user carried a copy of the first device's file over.
  const copy = path.join(deviceHome, 'Documents', 'carried-quavel.sqlite');
  copyFileSync(localLedger, copy);
  // The file chooser picks the copy; then the ledger's new storage place is
  // asked for with a save dialog (which asks before replacing a file): the
  // same copy.
  const app = await launch({ home: deviceHome, dialogAnswers: [`open ${copy}`, `save ${copy}`, SENTINEL] });
  const { driver } = app;
  const page = pageOf(driver);

  await signIn(app, localUser);
  await page.waitForRoute('/setup', { what: '/setup after sign-in', timeoutMs: 20000 });
  await page.waitForText('Database on Another Device', { what: 'the device guide', timeoutMs: 20000 });
  await page.waitForText('Your local database was not found on this device.');
  assert.deepEqual(await tabLabels(driver), [], 'the guide comes before the tabs');
  await screenshot(driver, 'setup-device-guide');
  // On a narrow window the guide fits the width: nothing to scroll sideways.
  await resizeTo(driver, NARROW);
  const [scrollWidth, clientWidth] = await driver.executeScript(
    'return [document.documentElement.scrollWidth, document.documentElement.clientWidth]');
  assert.ok(scrollWidth <= clientWidth, `the guide is ${scrollWidth} px wide on a ${clientWidth} px window`);
  await screenshot(driver, 'setup-device-guide-narrow');
  await resizeTo(driver, WIDE);

  await page.buttonStartingWith('Import Database').click();
  // The code is typed the moment it arrives, all six digits in one burst into
  // the first box, while the dialog is still rising and its own focus of the
  // first box is still due: every digit must land.
  const code = await waitFor(() => latestCode(server, localUser.email, 'device-authorization-code'), {
    what: 'the device-authorisation code in the outbox',
    timeoutMs: 20000,
    intervalMs: 5,
  });
  assert.match(code, /^\d{6}$/);
  const [title, text] = await driver.executeScript(`
    return [document.querySelector('[role="dialog"] h2')?.textContent,
            document.querySelector('[data-testid="device-auth-text"]')?.textContent];`);
  assert.equal(title, 'Authorize Database Import');
  assert.ok(text.startsWith(`We sent a 6-digit confirmation code to ${localUser.email}`), text);
  // The sixth digit submits the code by itself, and its success closes the dialog.
  await driver.findElement(By.css('input[aria-label="Digit 1 of 6"]')).sendKeys(code);
  await screenshot(driver, 'setup-device-authorisation');
  let boxes = '';
  await waitFor(
    async () => {
      boxes = await driver.executeScript(
        `return [...document.querySelectorAll('[data-testid^="code-box-"]')].map((b) => b.value || '_').join('')`);
      return boxes === '';
    },
    { what: 'the dialog closed by the typed code', timeoutMs: 20000 },
  ).catch(() => assert.fail(`after typing ${code} the boxes hold ${boxes}`));

  await waitForLayout(driver, 'after importing the carried file');
  await screenshot(driver, 'setup-device-layout');
  assert.deepEqual(unusedDialogAnswers(deviceHome), [SENTINEL], 'the chooser and the storage place, no other dialog');
  assertSealedLedger(copy);
  await stop(app);
});
