// The settings screen in the real window: a backup written through the save
// dialog and restored through the open dialog takes the ledger back to the
// moment of the backup; a local ledger is moved to the cloud from the
// invitation and back to a local file; the password is changed in its dialog
// and the next sign-in takes the new one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, existsSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import {
  startApp,
  startServer,
  screenshot,
  waitFor,
  makeHome,
  cleanup,
  keepLog,
  dialogAnswersFile,
  unusedDialogAnswers,
} from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv, signIn } from '../lib/account.mjs';
import { pageOf, resizeTo, shotsAtBothWidths, NARROW, WIDE } from '../lib/page.mjs';
import { createLocalLedger, dialog, dialogText, noDialog, waitForDialogText, waitForShown } from '../lib/forms.mjs';
import { addTransaction, transactionTitles } from '../lib/ledger.mjs';

let server;
let app;
let home;

before(async () => {
  server = await startServer();
});

after(async () => {
  if (home) keepLog(home, 'settings');
  await app?.stop();
  await server?.stop();
  if (home) cleanup(home);
});

// One more answer for the next native dialog.
const answerNextDialog = (line) => appendFileSync(dialogAnswersFile(home), `${line}\n`);

const section = (driver, id) => driver.findElement(By.css(`[data-section="${id}"]`));
const sectionLine = async (driver, id, kind) => {
  const found = await (await section(driver, id)).findElements(By.css(kind === 'success' ? '.form-success' : '.form-error'));
  return found.length ? found[0].getText() : '';
};
const row = (driver, title) =>
  driver.findElement(By.xpath(`//button[contains(@class,"settings-row")][.//*[contains(@class,"settings-row-title")][normalize-space()="${title}"]]`));
const storageRowTitles = (driver) =>
  driver.executeScript(
    'return [...document.querySelectorAll(\'[data-section="storage"] .settings-row-title\')].map((e) => e.textContent)');
const heading = (driver) => driver.findElement(By.css('.settings-screen h1')).getText();

function cloudFiles() {
  const folder = path.join(server.dataDir, 'cloud');
  return existsSync(folder) ? readdirSync(folder) : [];
}

// The lower part of the screen (storage place, session, desktop application,
// footer) scrolled into view, wide and narrow; the window ends wide again.
async function lowerShots(driver, name) {
  for (const [size, suffix] of [[WIDE, 'wide'], [NARROW, 'narrow']]) {
    await resizeTo(driver, size);
    await driver.executeScript('document.querySelector(\'[data-section="storage"]\').scrollIntoView({ block: "start" })');
    await screenshot(driver, `${name}-${suffix}`);
  }
  await resizeTo(driver, WIDE);
}

async function openSettings(driver, page) {
  await driver.findElement(By.xpath('//*[@data-testid="sidebar"]//*[normalize-space()="Settings"]')).click();
  await page.waitForRoute('/settings');
  // Section titles are drawn in capitals, so the screen is recognised by its parts.
  await waitFor(async () => (await driver.findElements(By.css('[data-section="storage"] .settings-row'))).length > 0, {
    what: 'the settings screen with its storage rows',
  });
}

test('settings: backup and restore, cloud and back, a new password', async () => {
  home = makeHome('settings');
  const docs = path.join(home, 'Documents');
  const ledger = path.join(docs, 'quavel.sqlite');
  const backup = path.join(docs, 'quavel-backup-flow.sqlite');
  const localAgain = path.join(docs, 'quavel-local.sqlite');
  app = await startApp({ home, dialogAnswers: [ledger], env: serverEnv(server) });
  const { driver } = app;
  const page = pageOf(driver);
  const user = newUser('selma', 'Selma Arvidsson');
  try {

  // A signed-in user with a local ledger holding one transaction.
  await registerUser(app, server, user, 'settings');
  await createLocalLedger(driver, page);
  await addTransaction(driver, 'Coffee before the backup');
  await openSettings(driver, page);

  // The screen as a local user sees it, headed by its width.
  assert.equal(await heading(driver), 'Settings');
  assert.deepEqual(await storageRowTitles(driver), ['Storage Mode', 'Enable Cloud Sync', 'Disconnect']);
  await waitForShown(driver, 'Local Device Storage — Kept on this device');
  await waitForShown(driver, 'Upload & Enable Cloud Sync');
  await waitForShown(driver, 'Quavel for Linux');
  await waitForShown(driver, 'Installed Version: v1.0.4');
  await resizeTo(driver, NARROW);
  await waitFor(async () => (await heading(driver)) === 'More', { what: 'the narrow heading' });
  await resizeTo(driver, WIDE);
  await waitFor(async () => (await heading(driver)) === 'Settings', { what: 'the wide heading again' });
  await shotsAtBothWidths(driver, 'settings-local');
  await lowerShots(driver, 'settings-local-storage');

  // Backup: the save dialog chooses the file; the ledger's stored form lands there.
  answerNextDialog(`save ${backup}`);
  await (await row(driver, 'Backup Data')).click();
  await waitFor(async () => existsSync(backup), { what: 'the backup file', timeoutMs: 20000 });
  await waitFor(async () => (await sectionLine(driver, 'data', 'success')) === `Backup saved as ${path.basename(backup)}`, {
    what: 'the backup line',
  });
  assert.equal(await sectionLine(driver, 'data', 'error'), '');

  // A change after the backup, then the restore takes it away again.
  await addTransaction(driver, 'Taxi after the backup');
  assert.deepEqual((await transactionTitles(driver)).sort(), ['Coffee before the backup', 'Taxi after the backup']);
  answerNextDialog(`open ${backup}`);
  await (await row(driver, 'Restore Backup')).click();
  await waitForDialogText(driver, 'Restore Backup');
  const restoreText = await dialogText(driver);
  assert.ok(restoreText.includes('This will overwrite your current data'));
  assert.ok(restoreText.includes(path.basename(backup)), 'the chosen file is named');
  assert.ok(restoreText.includes('AES-256 Encrypted'), 'the backup is sealed with the account key');
  assert.ok(restoreText.includes('Legacy Passphrase'));
  await shotsAtBothWidths(driver, 'settings-restore-dialog');
  await (await dialog(driver)).findElement(By.xpath('.//button[normalize-space()="Restore"]')).click();
  await noDialog(driver);
  assert.equal(await sectionLine(driver, 'data', 'error'), '');
  assert.deepEqual(await transactionTitles(driver), ['Coffee before the backup']);

  // To the cloud from the invitation; nothing was in the cloud before.
  const cloudBefore = cloudFiles();
  await page.button('Upload & Enable Cloud Sync').click();
  await waitFor(async () => (await sectionLine(driver, 'storage', 'success')).startsWith('Cloud Sync enabled!'), {
    what: 'cloud sync enabled',
    timeoutMs: 30000,
  });
  assert.equal(
    await sectionLine(driver, 'storage', 'success'),
    'Cloud Sync enabled! Your database is now syncing across all your devices.');
  assert.deepEqual(await storageRowTitles(driver), ['Storage Mode', 'Switch to Local File', 'Disconnect Cloud Sync']);
  await waitForShown(driver, 'Quavel Cloud Sync (R2) — Multi-device active');
  assert.equal(cloudFiles().filter((f) => !cloudBefore.includes(f)).length, 1, 'the ledger was uploaded');
  await shotsAtBothWidths(driver, 'settings-cloud');
  await lowerShots(driver, 'settings-cloud-storage');

  // And back to a new local file chosen in the save dialog.
  answerNextDialog(`save ${localAgain}`);
  await (await row(driver, 'Switch to Local File')).click();
  await waitFor(async () => (await sectionLine(driver, 'storage', 'success')) === 'Switched to Local Device Storage.', {
    what: 'switched to a local file',
    timeoutMs: 30000,
  });
  assert.ok(existsSync(localAgain), 'the ledger is stored in the chosen file');
  assert.deepEqual(await storageRowTitles(driver), ['Storage Mode', 'Enable Cloud Sync', 'Disconnect']);
  assert.deepEqual(await transactionTitles(driver), ['Coffee before the backup']);
  assert.deepEqual(unusedDialogAnswers(home), [], 'every dialog answered, none left over');

  // The password dialog: keyboard only, Enter sends.
  await (await row(driver, 'Change Password')).click();
  await waitForDialogText(driver, 'Your account login password');
  await page.autofocused('Current password');
  const newPassword = 'brand-New-Secret-77';
  await page.field('Current password').sendKeys(user.password);
  await page.field('New password').sendKeys(newPassword);
  await waitFor(async () => (await dialogText(driver)).includes('Strong'), { what: 'the strength label' });
  await page.field('Confirm new password').sendKeys(newPassword);
  await shotsAtBothWidths(driver, 'settings-password-dialog');
  await page.field('Confirm new password').sendKeys(Key.RETURN);
  await waitForDialogText(driver, 'Password updated!');
  await noDialog(driver);

  // Out and in again with the new password.
  await (await row(driver, 'Log Out')).click();
  await page.waitForRoute('/login', { timeoutMs: 20000 });
  await signIn(app, { ...user, password: newPassword });
  await waitFor(async () => !(await page.route()).startsWith('/login'), { what: 'signed in with the new password', timeoutMs: 30000 });
  await waitForShown(driver, user.name);
  await screenshot(driver, 'settings-signed-in-again');
  } catch (e) {
    await screenshot(driver, 'settings-failure').catch(() => undefined);
    throw e;
  }
});
