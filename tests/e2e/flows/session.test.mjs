// The session and the ledger's safety in the real window: signing out of a
// cloud ledger right after an edit keeps the edit; a sign-out waits for a
// server that is slow and stops, asking, when the server is gone; a start
// without a keyring asks to sign in again and says why, and the ledger made
// then opens at the next start with the keyring back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup, keepLog, appLog, freePort } from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv, signIn } from '../lib/account.mjs';
import { addTransaction, expense, transactionTitles } from '../lib/ledger.mjs';
import { isShown, pageOf, shotsAtBothWidths } from '../lib/page.mjs';

const SEALED_MAGIC = 'QUAVEL1';

let server;
let serverPort;
const homes = [];
const running = new Set();
const buses = new Set();
let current = { app: null, home: null };

function home(label) {
  const h = makeHome(label);
  homes.push(h);
  current.home = h;
  return h;
}

async function launch(options) {
  const app = await startApp({ ...options, env: { ...serverEnv(server), ...options.env } });
  running.add(app);
  current.app = app;
  return app;
}

async function stop(app) {
  running.delete(app);
  await app.stop();
}

// Runs a flow; when it fails, the window as it was and the program's log are
// kept next to the screenshots.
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

// Screenshots of the window as it is, wide and narrow; the window is wide again afterwards.
async function waitForLayout(driver, what) {
  const page = pageOf(driver);
  await waitFor(async () => (await page.route()) === '/' && (await isShown(driver, '[data-testid="sidebar"]')), {
    what: `the main layout (${what})`,
    timeoutMs: 30000,
  });
}

const logOutButton = (driver) => driver.findElement(By.css('[data-testid="sidebar"] .layout-logout'));

// Signs in from the sign-in screen and waits for the ledger the cloud copy restores.
async function signInToLayout(app, user, what) {
  await signIn(app, user);
  await waitForLayout(app.driver, what);
}

async function selectTab(driver, label) {
  const tab = () => driver.findElement(By.xpath(`//*[@role="tab"][normalize-space()="${label}"]`));
  await tab().click();
  await waitFor(async () => (await tab().getAttribute('aria-selected')) === 'true', { what: `the ${label} tab selected` });
}

// A session bus without a Secret Service, like a desktop whose keyring is
// not running: the program's credential store gets no answer from it.
async function busWithoutKeyring(folder) {
  const config = path.join(folder, 'bare-bus.conf');
  writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=${folder}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
  );
  const child = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const address = await new Promise((resolve, reject) => {
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk.toString();
      if (seen.includes('\n')) resolve(seen.trim());
    });
    child.on('exit', (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
  });
  const bus = {
    address,
    stop() {
      buses.delete(bus);
      child.kill('SIGTERM');
    },
  };
  buses.add(bus);
  return bus;
}

function assertSealedLedger(file) {
  assert.ok(existsSync(file), `${file} exists`);
  assert.equal(readFileSync(file).subarray(0, SEALED_MAGIC.length).toString('latin1'), SEALED_MAGIC);
}

before(async () => {
  serverPort = await freePort();
  server = await startServer(undefined, { port: serverPort });
});

after(async () => {
  for (const app of running) await app.stop();
  for (const bus of buses) bus.stop();
  await server?.stop();
  for (const h of homes) cleanup(h);
});

flow('a cloud ledger keeps the edits made right before logging out, even with the server slow or gone', 'session-sign-out', async () => {
  const deviceHome = home('session-sign-out');
  const user = newUser('sofia', 'Sofia Marsh');
  const app = await launch({ home: deviceHome });
  const { driver } = app;
  const page = pageOf(driver);

  await registerUser(app, server, user, 'session-sign-out');
  await selectTab(driver, 'Cloud');
  await page.waitForText('Set up your new cloud database.', { what: 'the cloud panel', timeoutMs: 20000 });
  await page.button('Create Cloud Database').click();
  await waitForLayout(driver, 'the new cloud ledger');

  // An edit and "Log out" in the same moment, as a quick user does them.
  await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const transaction = arguments[0];
     window.quavel.call('store.open', {})
       .then(({ viewId }) => window.quavel.call('store.addTransaction', { viewId, transaction }))
       .then(() => { document.querySelector('[data-testid="sidebar"] .layout-logout').click(); done(true); });`,
    expense('Taxi home'),
  );
  await page.waitForRoute('/login', { what: 'the sign-in screen after logging out', timeoutMs: 20000 });
  await screenshot(driver, 'session-sign-out-signed-out');
  assert.doesNotMatch(appLog(deviceHome), /save failed/, 'no save failed on the way out');
  await signInToLayout(app, user, 'signed in again');
  assert.ok((await transactionTitles(driver)).includes('Taxi home'), 'the last edit is in the cloud copy');

  // A server that stops answering: the sign-out waits for the upload, and
  // says so, instead of dropping it.
  await addTransaction(driver, 'Slow upload');
  server.pause();
  try {
    await logOutButton(driver).click();
    await page.waitForText('Saving your changes before signing out', { what: 'the signing-out screen' });
    await shotsAtBothWidths(driver, 'session-sign-out-saving');
    assert.equal(await page.route(), '/', 'still in the app while the last save runs');
  } finally {
    server.resume();
  }
  await page.waitForRoute('/login', { what: 'signed out once the upload went through', timeoutMs: 30000 });
  await signInToLayout(app, user, 'signed in after the slow upload');
  assert.ok((await transactionTitles(driver)).includes('Slow upload'), 'the slow upload was not lost');

  // No server at all: the upload fails, the user stays signed in and is asked.
  await server.stop();
  await addTransaction(driver, 'Lunch offline');
  await logOutButton(driver).click();
  await page.waitForText('Your latest changes are not saved', { what: 'the question after a failed last save', timeoutMs: 20000 });
  await page.waitForText('Network error. Please try again.');
  await shotsAtBothWidths(driver, 'session-sign-out-not-saved');
  await page.button('Stay signed in').click();
  await waitFor(async () => !(await page.bodyText()).includes('Your latest changes are not saved'), { what: 'the question closed' });
  await waitForLayout(driver, 'still signed in');

  server = await startServer(server.dataDir, { port: serverPort });
  await logOutButton(driver).click();
  await page.waitForRoute('/login', { what: 'signed out once the server is back', timeoutMs: 20000 });
  await signInToLayout(app, user, 'signed in after coming back online');
  assert.ok((await transactionTitles(driver)).includes('Lunch offline'), 'the offline edit reached the cloud copy');
  await stop(app);
});

flow('without a keyring: sign in again, told why; the ledger made then opens with the keyring back', 'session-no-keyring', async () => {
  const deviceHome = home('session-no-keyring');
  const ledger = path.join(deviceHome, 'Documents', 'quavel.sqlite');
  const user = newUser('theo', 'Theo Brandt');

  // A first run with the keyring: the session and the account key are kept there.
  let app = await launch({ home: deviceHome, dialogAnswers: [ledger] });
  await registerUser(app, server, user, 'session-no-keyring');
  await stop(app);

  // The next start finds no keyring: the saved user has no session.
  const bus = await busWithoutKeyring(deviceHome);
  app = await launch({ home: deviceHome, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  let { driver } = app;
  let page = pageOf(driver);
  await page.waitForText('Your session has ended. Sign in again to continue.', {
    what: 'the request to sign in again',
    timeoutMs: 20000,
  });
  assert.equal(await page.route(), '/login');
  await page.waitForText('No keyring available');
  await page.waitForText('Start a keyring service such as GNOME Keyring or KWallet, then sign in again.');
  assert.equal(await page.field('your username').getAttribute('value'), user.username, 'the user name is filled in');
  assert.doesNotMatch(await page.bodyText(), /not sealed with your account key/);
  await shotsAtBothWidths(driver, 'session-no-keyring-sign-in');

  await page.autofocused('••••••••'); // the name is there: the password comes next
  await page.field('••••••••').sendKeys(user.password, Key.RETURN);
  await page.waitForRoute('/setup', { what: 'the setup screen after signing in', timeoutMs: 20000 });
  await page.waitForText('Set up your database', { what: 'the first-time setup', timeoutMs: 20000 });
  await page.waitForText('No keyring available');
  await shotsAtBothWidths(driver, 'session-no-keyring-setup');

  await selectTab(driver, 'Create');
  await page.button('Create Database').click();
  await waitForLayout(driver, 'the ledger made without a keyring');
  await addTransaction(driver, 'Groceries');
  await stop(app);
  bus.stop();
  // Sealed under the account key, which the server keeps, not under a key
  // that lived in memory only.
  assertSealedLedger(ledger);

  // The keyring is back: the ledger opens at once with the account key.
  app = await launch({ home: deviceHome });
  ({ driver } = app);
  page = pageOf(driver);
  await waitForLayout(driver, 'the next start with the keyring');
  assert.ok((await transactionTitles(driver)).includes('Groceries'), 'the ledger made without a keyring opened');
  assert.doesNotMatch(await page.bodyText(), /Wrong passphrase/);
  await screenshot(driver, 'session-no-keyring-reopened');
  await stop(app);
});
