// Accounts on the local account server, made and used through the real
// sign-in screens, with the e-mailed codes read from the server's outbox.
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { screenshot, waitFor } from './harness.mjs';
import { pageOf } from './page.mjs';

let counter = 0;

// A user nobody registered yet on this server.
export function newUser(first, name) {
  const stamp = `${Date.now().toString(36)}${(counter++).toString(36)}`;
  return {
    name,
    email: `${first}.${stamp}@example.com`,
    username: `${first}${stamp}`.slice(0, 20),
    password: 'correct-Horse-42',
  };
}

// The newest code of `kind` e-mailed to `email`, or undefined.
export async function latestCode(server, email, kind) {
  const res = await fetch(`${server.origin}/api/dev/outbox?to=${encodeURIComponent(email)}`);
  const { messages } = await res.json();
  return messages.filter((m) => m.kind === kind).at(-1)?.code;
}

// The program's settings that point it at the local server.
export const serverEnv = (server) => ({
  QUAVEL_API_ORIGIN: server.origin,
  QUAVEL_REALTIME_HOST: server.origin.replace('http://', ''),
});

// From the sign-in screen: registers `user`, confirms with the e-mailed code
// and waits for the setup screen. `shots` prefixes the screenshots.
export async function registerUser({ driver }, server, user, shots) {
  const page = pageOf(driver);
  await page.waitForText('Welcome back', { what: 'the sign-in screen' });
  await driver.findElement(By.xpath('//*[normalize-space()="Sign up"]')).click();
  await page.waitForRoute('/register');
  await page.autofocused('John Doe');
  await page.field('John Doe').sendKeys(user.name);
  await page.field('john@example.com').sendKeys(user.email);
  await page.field('johndoe').sendKeys(user.username);
  await page.field('Min. 8 characters').sendKeys(user.password);
  await page.field('Repeat password').sendKeys(user.password);
  // A click that lands while the form is still settling can be lost; the
  // form refuses to go on without the box ticked, so tick until it shows.
  const terms = await driver.findElement(By.id('register-terms'));
  await waitFor(async () => {
    if (!(await terms.isSelected())) await terms.click();
    return terms.isSelected();
  }, { what: 'the terms box ticked', intervalMs: 300 });
  for (const [placeholder, value] of [['John Doe', user.name], ['john@example.com', user.email], ['johndoe', user.username]])
    assert.equal(await page.field(placeholder).getAttribute('value'), value);
  await screenshot(driver, `${shots}-register-form`);
  await driver.findElement(By.css('form button[type="submit"]')).click();

  const code = await waitFor(() => latestCode(server, user.email, 'registration-code'), {
    what: 'the registration code in the outbox',
    timeoutMs: 20000,
  });
  assert.match(code, /^\d{6}$/);
  const firstBox = await waitFor(() => driver.findElement(By.css('input[aria-label="Digit 1 of 6"]')), {
    what: 'the code boxes',
  });
  await screenshot(driver, `${shots}-code-step`);
  // The sixth digit sends the code by itself.
  await firstBox.sendKeys(code);
  await page.waitForRoute('/setup', { timeoutMs: 20000 });
  await page.waitForText(user.name, { what: 'the signed-in user' });
}

// From the sign-in screen: signs in with the username and password.
export async function signIn({ driver }, user) {
  const page = pageOf(driver);
  await page.waitForText('Welcome back', { what: 'the sign-in form' });
  await page.autofocused('your username');
  await page.field('your username').sendKeys(user.username);
  await page.field('••••••••').sendKeys(user.password, Key.RETURN);
}
