// The money coach in the real window, against a server whose chat provider is
// the stand-in AI service of the server's tests (set up through the
// administrator's settings, as an operator does): on a small ledger the
// introduction is accepted, a suggestion is asked and the coach's answer is
// shown; on the home screen the floating panel holds the same conversation,
// takes a question typed with Enter, and closes with Escape.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup, keepLog } from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv } from '../lib/account.mjs';
import { createLocalLedger, waitForShown } from '../lib/forms.mjs';
import { bridgeCall, expense } from '../lib/ledger.mjs';
import { pageOf, shotsAtBothWidths } from '../lib/page.mjs';

const fakeProviderBin = process.env.QUAVEL_FAKE_AI_PROVIDER;
const PROVIDER_KEY = 'e2e-coach-key';
const ADMIN = { email: 'operator@example.com', password: 'operator secret 1' };
const QUESTION = 'Where is most of my money going?';

let provider;
let server;
let app;
let home;
let serverDir;

// The stand-in AI service on a free loopback port; it prints where it listens.
function startFakeProvider() {
  const child = spawn(fakeProviderBin, ['--port', '0', '--key', PROVIDER_KEY], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk.toString();
      const found = seen.match(/listening on (http:\/\/127\.0\.0\.1:\d+)/);
      if (found) resolve({ origin: found[1], stop: () => child.kill('SIGTERM') });
    });
    child.on('exit', (code) => reject(new Error(`fake_ai_provider exited with ${code}: ${seen}`)));
  });
}

async function adminCall(method, route, token, body) {
  const res = await fetch(`${server.origin}${route}`, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
  const text = await res.text();
  assert.equal(res.status, 200, `${method} ${route}: ${text}`);
  return JSON.parse(text);
}

// The coach's tier: the stand-in's chat completions, no fallbacks.
async function routeChatToFakeProvider() {
  const { token } = await adminCall('POST', '/api/admin/login', null, ADMIN);
  await adminCall('PUT', '/api/admin/ai-providers', token, {
    providers: [{
      configKey: 'coach', providerType: 'custom', name: 'Stand-in coach', baseUrl: `${provider.origin}/chat`,
      model: 'good', wireApi: 'chat_completions', active: true, order: 0, apiKey: PROVIDER_KEY,
    }],
  });
  await adminCall('PUT', '/api/admin/settings', token, {
    ai_chat_provider: 'coach', ai_chat_model: 'good',
    ai_chat_fallback1_provider: 'none', ai_chat_fallback2_provider: 'none',
  });
}

before(async () => {
  if (!fakeProviderBin) return;
  provider = await startFakeProvider();
  serverDir = mkdtempSync(path.join(tmpdir(), 'quavel-e2e-coach-admin-'));
  const passwordFile = path.join(serverDir, 'admin-password');
  writeFileSync(passwordFile, `${ADMIN.password}\n`, { mode: 0o600 });
  server = await startServer(undefined, { args: ['--admin-email', ADMIN.email, '--admin-password-file', passwordFile] });
  await routeChatToFakeProvider();
});

after(async () => {
  await app?.stop();
  await server?.stop();
  provider?.stop();
  if (home) cleanup(home);
  if (serverDir) cleanup(serverDir);
});

const messages = (driver) =>
  driver.executeScript(`return [...document.querySelectorAll('.coach-message:not(.is-waiting)')]
    .map((m) => [m.dataset.role, m.querySelector('.coach-bubble').innerText])`);
const panel = (driver) => driver.findElements(By.css('[data-testid="coach-panel"]'));

async function addLedgerRows(driver) {
  const { viewId } = await bridgeCall(driver, 'store.open');
  const rows = [
    { ...expense('Rent'), amount: 900 },
    { ...expense('Groceries'), amount: 120.5 },
    { ...expense('Cinema'), amount: 24 },
    { ...expense('Salary'), amount: 2500, type: 'income' },
  ];
  for (const transaction of rows) await bridgeCall(driver, 'store.addTransaction', { viewId, transaction });
  await bridgeCall(driver, 'store.close', { viewId });
  return rows.length;
}

test('money coach: the introduction, a suggestion answered, and the floating panel on the home screen',
  { skip: !fakeProviderBin && 'QUAVEL_FAKE_AI_PROVIDER is not set' }, async () => {
    home = makeHome('coach');
    const ledger = path.join(home, 'Documents', 'quavel.sqlite');
    app = await startApp({ home, dialogAnswers: [ledger], env: serverEnv(server) });
    const { driver } = app;
    const page = pageOf(driver);
    try {
      await registerUser(app, server, newUser('cole', 'Cole Marsh'), 'coach');
      await createLocalLedger(driver, page);
      const count = await addLedgerRows(driver);

      // The screen opens on the introduction until it is accepted.
      await driver.findElement(By.xpath('//*[@data-testid="sidebar"]//*[normalize-space()="Money Coach"]')).click();
      await page.waitForRoute('/advisor');
      await waitForShown(driver, 'Your money coach');
      // As written: the lists' headings are drawn in capitals by the style.
      const written = await driver.executeScript('return document.querySelector(".coach-intro").textContent');
      for (const text of ['This is a chatbot, not a financial adviser', 'What it can and cannot see', 'Shared', 'Never shared'])
        assert.ok(written.includes(text), text);
      assert.equal((await driver.findElements(By.css('.coach-screen textarea'))).length, 0);
      await shotsAtBothWidths(driver, 'coach-intro');
      await page.button('Got it — start chatting').click();

      // The empty conversation offers the suggestions with the ledger's figures.
      await waitForShown(driver, `Looking at ${count} transactions from Dec 2026. Ask anything, or start with one of these.`);
      assert.equal(await driver.findElement(By.css('.coach-screen textarea')).getAttribute('placeholder'), 'Ask about your spending…');
      await shotsAtBothWidths(driver, 'coach-empty');
      await page.button(QUESTION).click();
      await waitFor(async () => (await messages(driver)).length === 2, { what: 'the coach\'s answer', timeoutMs: 30000 });
      const [asked, answered] = await messages(driver);
      assert.deepEqual(asked, ['user', QUESTION]);
      assert.equal(answered[0], 'assistant');
      // The stand-in answers with the question and the summary's income.
      assert.ok(answered[1].includes(`You asked: ${QUESTION}`), JSON.stringify(answered[1]));
      assert.match(answered[1], /Your income is 2500/, JSON.stringify(answered[1]));
      assert.equal(await driver.findElement(By.css('.coach-clear')).getAttribute('title'), 'Clear conversation history');
      await shotsAtBothWidths(driver, 'coach-answer');

      // What reached the AI service: the conversation and the summary, no ledger rows.
      const { requests } = await (await fetch(`${provider.origin}/_requests`)).json();
      const chats = requests.filter((r) => r.chat);
      assert.equal(chats.length, 1);
      assert.equal(chats[0].problem ?? '', '');
      assert.equal(chats[0].question, QUESTION);
      assert.equal(chats[0].summary.transactionCount, count);
      assert.ok(!JSON.stringify(chats[0].summary).includes('Cinema'), 'no transaction title leaves the device');

      // The home screen's panel holds the same conversation; Enter sends from it.
      await driver.findElement(By.xpath('//*[@data-testid="sidebar"]//*[normalize-space()="Dashboard"]')).click();
      await waitFor(async () => (await page.route()) === '/', { what: 'the home screen' });
      await driver.findElement(By.css('.coach-launcher')).click();
      await waitFor(async () => (await panel(driver)).length === 1, { what: 'the coach panel' });
      await waitForShown(driver, 'AI guidance from your financial summary');
      await waitFor(async () => (await messages(driver)).length === 2, { what: 'the conversation in the panel' });
      const box = driver.findElement(By.css('[data-testid="coach-panel"] textarea'));
      await box.sendKeys('How could I save more each month?', Key.ENTER);
      await waitFor(async () => (await messages(driver)).length === 4, { what: 'the second answer', timeoutMs: 30000 });
      assert.equal(await box.getAttribute('value'), '');
      await shotsAtBothWidths(driver, 'coach-panel');

      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitFor(async () => (await panel(driver)).length === 0, { what: 'the panel closed by Escape' });
      assert.equal((await driver.findElements(By.css('.coach-launcher'))).length, 1);
      await screenshot(driver, 'coach-panel-closed');
    } finally {
      keepLog(home, 'coach');
    }
  });
