// Registration, sign-out, sign-in and a ban, in the real window against the
// local account server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, startServer, screenshot, makeHome, cleanup } from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv, signIn } from '../lib/account.mjs';
import { pageOf } from '../lib/page.mjs';

let server;
let app;
let page;
let home;
const user = newUser('ana', 'Ana Lima');

before(async () => {
  server = await startServer();
  home = makeHome('account');
  app = await startApp({ home, env: serverEnv(server) });
  page = pageOf(app.driver);
  await page.waitForText('Welcome back', { what: 'the sign-in screen' });
});

after(async () => {
  await app?.stop();
  await server?.stop();
  cleanup(home);
});

test('register, confirm with the e-mailed code, land on the setup screen', async () => {
  await registerUser(app, server, user, 'account');
  await screenshot(app.driver, 'account-setup-signed-in');
});

test('sign out, then sign in again with the username', async () => {
  await page.button('Sign Out').click();
  await page.waitForRoute('/login');
  await signIn(app, user);
  await page.waitForRoute('/setup', { what: '/setup after sign-in', timeoutMs: 20000 });
  await page.waitForText(user.name, { what: 'the signed-in user' });
});

test('a ban through the server shows the banned notice', async () => {
  const res = await fetch(`${server.origin}/api/dev/account-status`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ account: user.email, status: 'banned' }),
  });
  assert.equal(res.status, 200, await res.text());
  await page.waitForText('Account Banned', { what: 'the banned notice', timeoutMs: 20000 });
  await screenshot(app.driver, 'account-banned-notice');
  await page.button('Sign Out Now').click();
  await page.waitForRoute('/login', { what: '/login after the ban' });
});
