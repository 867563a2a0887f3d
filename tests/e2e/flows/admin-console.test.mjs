// The administration console in the real window, against a server started
// with an administrator. A user signs in with a ledger in a second window of
// its own; the first window starts at the console (`--admin`), signs in with
// the address typed in capitals between spaces, sees the platform's figures,
// finds the user, bans them (the second window shows the banned notice),
// unbans them and gives them a new password they then sign in with (and are
// asked to replace); a throwaway account is deleted. Shots wide and narrow of
// the sign-in, dashboard, users with the menu open, the reset dialog and the
// narrow drawer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup, keepLog } from '../lib/harness.mjs';
import { latestCode, newUser, registerUser, serverEnv, signIn } from '../lib/account.mjs';
import { createLocalLedger } from '../lib/forms.mjs';
import { NARROW, WIDE, clickWhenSettled, pageOf, resizeTo, shotsAtBothWidths } from '../lib/page.mjs';

const ADMIN = { email: 'operator@example.com', password: 'operator secret 1' };
const NEW_PASSWORD = 'Fresh-start-2026';

let server;
let serverDir;
let userApp;
let consoleApp;
const homes = [];

before(async () => {
  serverDir = mkdtempSync(path.join(tmpdir(), 'quavel-e2e-console-admin-'));
  const passwordFile = path.join(serverDir, 'admin-password');
  writeFileSync(passwordFile, `${ADMIN.password}\n`, { mode: 0o600 });
  server = await startServer(undefined, { args: ['--admin-email', ADMIN.email, '--admin-password-file', passwordFile] });
});

after(async () => {
  await consoleApp?.stop();
  await userApp?.stop();
  await server?.stop();
  for (const home of homes) cleanup(home);
  if (serverDir) cleanup(serverDir);
});

// An account made through the server's own registration calls.
async function registerThroughServer(user) {
  const post = (route, body) =>
    fetch(`${server.origin}${route}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
  const initiated = await post('/api/auth/register/initiate', {
    name: user.name, email: user.email, username: user.username, password: user.password, termsVersion: '2026-08-29',
  });
  assert.equal(initiated.status, 200, await initiated.text());
  const code = await waitFor(() => latestCode(server, user.email, 'registration-code'), { what: 'the throwaway code' });
  const confirmed = await post('/api/auth/register/confirm', { email: user.email, code });
  assert.equal(confirmed.status, 200, await confirmed.text());
}

const notice = (driver) =>
  driver.executeScript('return document.querySelector(\'[data-testid="admin-notice"]\')?.textContent ?? null');
const waitForNotice = (driver, text) =>
  waitFor(async () => (await notice(driver)) === text, { what: `the notice "${text}"`, timeoutMs: 15000 });
const rowNames = (driver) =>
  driver.executeScript(`return [...document.querySelectorAll('[data-testid="admin-user-row"] .admin-user-name')]
    .map((e) => e.firstChild.textContent)`);
const menuShown = async (driver) => (await driver.findElements(By.css('[data-testid="admin-user-menu"]'))).length > 0;

async function search(driver, text) {
  const box = driver.findElement(By.css('input[placeholder="Search by name, email or username…"]'));
  await box.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
  if (text) await box.sendKeys(text);
}

async function openMenu(driver) {
  await driver.findElement(By.css('button[aria-label="User options"]')).click();
  await waitFor(() => menuShown(driver), { what: 'the options menu' });
}

const menuItem = (driver, text) =>
  driver.findElement(By.xpath(`//*[@data-testid="admin-user-menu"]//button[normalize-space()="${text}"]`));

test('administration console: sign-in, figures, ban, unban, new password and delete', async () => {
  const userHome = makeHome('console-user');
  const consoleHome = makeHome('console');
  homes.push(userHome, consoleHome);
  const user = newUser('ines', 'Ines Varga');
  const throwaway = newUser('tossed', 'Tossed Account');

  // The user, signed in with a ledger in a window of their own.
  userApp = await startApp({
    home: userHome,
    dialogAnswers: [path.join(userHome, 'Documents', 'quavel.sqlite')],
    env: serverEnv(server),
  });
  const userPage = pageOf(userApp.driver);
  await registerUser(userApp, server, user, 'admin-console-user');
  await createLocalLedger(userApp.driver, userPage);
  await registerThroughServer(throwaway);

  consoleApp = await startApp({ home: consoleHome, env: serverEnv(server), args: ['--admin'] });
  const { driver } = consoleApp;
  const page = pageOf(driver);
  try {
    await page.waitForRoute('/admin/login', { what: 'the console sign-in at start' });
    await page.waitForText('Quavel Control Dashboard');
    await page.autofocused('admin@example.com');
    await shotsAtBothWidths(driver, 'admin-console-sign-in');

    // A wrong password shows the server's refusal.
    await page.field('admin@example.com').sendKeys(`  ${ADMIN.email.toUpperCase()}  `);
    await page.field('••••••••').sendKeys('not the password', Key.RETURN);
    await page.waitForText('Invalid credentials', { timeoutMs: 15000 });
    const password = page.field('••••••••');
    await password.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    await password.sendKeys(`${ADMIN.password} `, Key.RETURN);

    await waitFor(async () => (await page.route()) === '/admin', { what: 'the dashboard', timeoutMs: 15000 });
    await page.waitForText('Overview of your Quavel platform');
    await page.waitForText('Total Users', { timeoutMs: 15000 });
    const figures = await driver.executeScript(`return [...document.querySelectorAll('[data-testid="admin-figure"]')]
      .map((c) => [c.querySelector('.admin-figure-label').textContent, c.querySelector('.admin-figure-value').textContent])`);
    assert.deepEqual(figures.map(([label]) => label), ['Total Users', 'Transactions']);
    assert.equal(figures[0][1], '2', 'the user and the throwaway account');
    await shotsAtBothWidths(driver, 'admin-console-dashboard');

    // The users, found by a search in capitals.
    await driver.findElement(By.xpath('//*[@data-testid="admin-sidebar"]//a[normalize-space()="Users"]')).click();
    await page.waitForText('2 total accounts', { timeoutMs: 15000 });
    await search(driver, user.username.toUpperCase());
    await waitFor(async () => JSON.stringify(await rowNames(driver)) === JSON.stringify([user.name]), {
      what: 'only the user listed',
    });
    await openMenu(driver);
    await shotsAtBothWidths(driver, 'admin-console-users-menu');
    const menuText = await driver.executeScript(
      'return document.querySelector(\'[data-testid="admin-user-menu"]\').innerText');
    for (const text of [user.name, `@${user.username}`, user.email, 'Ban user', 'Reset password', 'Delete user'])
      assert.ok(menuText.includes(text), `the menu shows ${text}: ${menuText}`);
    await resizeTo(driver, NARROW);
    // The menu follows its button once the page has redrawn at the new width.
    const clearance = () => driver.executeScript(`const r = document.querySelector('[data-testid="admin-user-menu"]')
      .getBoundingClientRect(); return window.innerWidth - r.right`);
    await waitFor(async () => (await clearance()) >= 16, { what: 'the narrow menu 16 px inside the right edge' });
    await resizeTo(driver, WIDE);

    // Ban: the user's own window is told.
    // The menu follows its button as the window's width settles.
    await clickWhenSettled(driver, await menuItem(driver, 'Ban user'), 'the "Ban user" entry');
    await waitForNotice(driver, 'User banned successfully');
    assert.equal(await menuShown(driver), false);
    await page.waitForText('BANNED');
    await userPage.waitForText('Account Banned', { what: 'the banned notice in the user window', timeoutMs: 20000 });
    await screenshot(userApp.driver, 'admin-console-user-banned');
    await userPage.button('Sign Out Now').click();
    await userPage.waitForRoute('/login', { what: '/login after the ban' });

    await openMenu(driver);
    // The menu follows its button as the window's width settles.
    await clickWhenSettled(driver, await menuItem(driver, 'Unban user'), 'the "Unban user" entry');
    await waitForNotice(driver, 'User unbanned');
    await page.waitForText('ACTIVE');

    // A new password: too short first, then one the user signs in with.
    await openMenu(driver);
    await menuItem(driver, 'Reset password').click();
    await page.waitForText('Reset Password');
    await page.waitForText(`For ${user.name} (${user.email})`);
    await page.autofocused('New password (min 8 chars)');
    await page.field('New password (min 8 chars)').sendKeys('seven77', Key.RETURN);
    await page.waitForText('Min 8 characters');
    await shotsAtBothWidths(driver, 'admin-console-reset-dialog');
    const field = page.field('New password (min 8 chars)');
    await field.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    await field.sendKeys(NEW_PASSWORD, Key.RETURN);
    await waitForNotice(driver, 'Password reset');
    await waitFor(async () => !(await page.bodyText()).includes('Reset Password'), { what: 'the dialog closed' });

    await signIn(userApp, { ...user, password: NEW_PASSWORD });
    await userPage.waitForText('Set New Password', { what: 'the demand for a new password', timeoutMs: 20000 });

    // The throwaway account goes, after the program's own question.
    await search(driver, '');
    await page.waitForText(throwaway.name);
    await search(driver, 'tossed');
    await waitFor(async () => JSON.stringify(await rowNames(driver)) === JSON.stringify([throwaway.name]), {
      what: 'only the throwaway listed',
    });
    await openMenu(driver);
    await menuItem(driver, 'Delete user').click();
    await page.waitForText(`Delete ${throwaway.name}? This cannot be undone.`);
    await driver.findElement(By.xpath('//*[@role="dialog"]//button[normalize-space()="Delete"]')).click();
    await waitForNotice(driver, 'User deleted');
    await page.waitForText('No users found');
    await page.waitForText('1 total accounts');

    // Narrow: the top bar's menu opens the side bar over a dimmed backdrop.
    await resizeTo(driver, NARROW);
    await page.waitForText('Quavel Admin');
    await driver.findElement(By.css('button[aria-label="Open menu"]')).click();
    await waitFor(async () => (await driver.findElements(By.css('[data-testid="admin-drawer"]'))).length === 1, {
      what: 'the drawer',
    });
    await screenshot(driver, 'admin-console-drawer-narrow');
    await driver.findElement(By.xpath('//*[@data-testid="admin-drawer"]//a[normalize-space()="Dashboard"]')).click();
    await waitFor(async () => (await page.route()) === '/admin', { what: 'the dashboard from the drawer' });
    assert.equal((await driver.findElements(By.css('[data-testid="admin-drawer"]'))).length, 0);
    await resizeTo(driver, WIDE);

    await driver.findElement(By.xpath('//*[@data-testid="admin-sidebar"]//button[normalize-space()="Sign out"]')).click();
    await page.waitForRoute('/admin/login', { what: 'the sign-in after signing out' });
  } finally {
    keepLog(consoleHome, 'admin-console');
    keepLog(userHome, 'admin-console-user');
  }
});
