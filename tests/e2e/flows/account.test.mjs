// Registration, sign-out, sign-in and a ban, in the real window against the
// local account server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup } from '../lib/harness.mjs';

let server;
let app;
let home;
const stamp = Date.now().toString(36);
const user = {
  name: 'Ana Lima',
  email: `ana.${stamp}@example.com`,
  username: `ana${stamp}`.slice(0, 20),
  password: 'correct-Horse-42',
};

const bodyText = () => app.driver.findElement(By.css('body')).getText();
const hash = () => app.driver.executeScript('return location.hash');
const field = (placeholder) => app.driver.findElement(By.css(`input[placeholder="${placeholder}"]`));
// The screens focus their first field once they are drawn; typing before
// that lands in the wrong field, so wait for it.
const autofocused = (placeholder) =>
  waitFor(
    async () => (await app.driver.executeScript('return document.activeElement?.placeholder ?? null')) === placeholder,
    { what: `the focus in "${placeholder}"` });
const button = (text) => app.driver.findElement(By.xpath(`//button[normalize-space()="${text}"]`));

async function latestCode(email) {
  const res = await fetch(`${server.origin}/api/dev/outbox?to=${encodeURIComponent(email)}`);
  const { messages } = await res.json();
  const codes = messages.filter((m) => m.kind === 'registration-code');
  return codes.at(-1)?.code;
}

before(async () => {
  server = await startServer();
  home = makeHome('account');
  app = await startApp({
    home,
    env: { QUAVEL_API_ORIGIN: server.origin, QUAVEL_REALTIME_HOST: server.origin.replace('http://', '') },
  });
  await waitFor(async () => (await bodyText()).includes('Welcome back'), { what: 'the sign-in screen' });
});

after(async () => {
  await app?.stop();
  await server?.stop();
  cleanup(home);
});

test('register, confirm with the e-mailed code, land on the setup screen', async () => {
  const { driver } = app;
  await driver.findElement(By.xpath('//*[normalize-space()="Sign up"]')).click();
  await waitFor(async () => (await hash()).startsWith('#/register'), { what: 'the registration screen' });
  await autofocused('John Doe');
  await field('John Doe').sendKeys(user.name);
  await field('john@example.com').sendKeys(user.email);
  await field('johndoe').sendKeys(user.username);
  await field('Min. 8 characters').sendKeys(user.password);
  await field('Repeat password').sendKeys(user.password);
  await driver.findElement(By.id('register-terms')).click();
  for (const [placeholder, value] of [['John Doe', user.name], ['john@example.com', user.email], ['johndoe', user.username]])
    assert.equal(await field(placeholder).getAttribute('value'), value);
  await screenshot(driver, 'account-register-form');
  await driver.findElement(By.css('form button[type="submit"]')).click();

  const code = await waitFor(() => latestCode(user.email), { what: 'the code in the outbox', timeoutMs: 20000 });
  assert.match(code, /^\d{6}$/);
  const firstBox = await waitFor(() => driver.findElement(By.css('input[aria-label="Digit 1 of 6"]')), {
    what: 'the code boxes',
  });
  await screenshot(driver, 'account-code-step');
  // The sixth digit sends the code by itself.
  await firstBox.sendKeys(code);

  await waitFor(async () => (await hash()).startsWith('#/setup'), { what: '/setup', timeoutMs: 20000 });
  await waitFor(async () => (await bodyText()).includes(user.name), { what: 'the signed-in user' });
  await screenshot(driver, 'account-setup-signed-in');
});

test('sign out, then sign in again with the username', async () => {
  const { driver } = app;
  await button('Sign Out').click();
  await waitFor(async () => (await hash()).startsWith('#/login'), { what: '/login' });
  await waitFor(async () => (await bodyText()).includes('Welcome back'), { what: 'the sign-in form' });
  await autofocused('your username');
  await field('your username').sendKeys(user.username);
  await field('••••••••').sendKeys(user.password, Key.RETURN);
  await waitFor(async () => (await hash()).startsWith('#/setup'), { what: '/setup after sign-in', timeoutMs: 20000 });
  await waitFor(async () => (await bodyText()).includes(user.name), { what: 'the signed-in user' });
});

test('a ban through the server shows the banned notice', async () => {
  const { driver } = app;
  const res = await fetch(`${server.origin}/api/dev/account-status`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ account: user.email, status: 'banned' }),
  });
  assert.equal(res.status, 200, await res.text());
  await waitFor(async () => (await bodyText()).includes('Account Banned'), {
    what: 'the banned notice',
    timeoutMs: 20000,
  });
  await screenshot(driver, 'account-banned-notice');
  await button('Sign Out Now').click();
  await waitFor(async () => (await hash()).startsWith('#/login'), { what: '/login after the ban' });
});
