// The console's settings screen in the real window, against a server started
// with an administrator: the AI tab shows the server's provider, a provider
// added from a preset becomes ready once its key is typed; the e-mail tab
// (reached through the tab, kept in the address) saves an SMTP server that is
// the test sink and sends a test e-mail through it; the support addresses
// show one good and one bad chip; the storage tab tests the unconfigured
// object store and saves Maintenance Mode. Shots of each tab, wide and narrow.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { By } from 'selenium-webdriver';
import { startApp, startServer, waitFor, makeHome, cleanup, keepLog } from '../lib/harness.mjs';
import { serverEnv } from '../lib/account.mjs';
import { waitForShown } from '../lib/forms.mjs';
import { pageOf, shotsAtBothWidths } from '../lib/page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const sinkScript = path.join(here, '..', '..', 'services', 'smtp-sink.mjs');
const ADMIN = { email: 'operator@example.com', password: 'operator secret 1' };
const SINK = { user: 'mailer', password: 'sink password 1' };
const TEST_TO = 'inbox@example.com';

let sink;
let server;
let app;
let home;
let workDir;

// The SMTP sink on a free loopback port, writing what it receives to a file.
function startSink(out) {
  const child = spawn(process.execPath, [sinkScript, '--port', '0', '--tls', 'none', '--user', SINK.user,
    '--password', SINK.password, '--out', out], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk.toString();
      const found = seen.match(/listening on (\d+)/);
      if (found) resolve({ port: Number(found[1]), stop: () => child.kill('SIGTERM') });
    });
    child.on('exit', (code) => reject(new Error(`smtp-sink exited with ${code}: ${seen}`)));
  });
}

const mails = (out) => existsSync(out)
  ? readFileSync(out, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line))
  : [];

async function adminCall(method, route, token, body) {
  const res = await fetch(`${server.origin}${route}`, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  assert.equal(res.status, 200, `${method} ${route}: ${text}`);
  return JSON.parse(text);
}

before(async () => {
  workDir = mkdtempSync(path.join(tmpdir(), 'quavel-e2e-admin-settings-'));
  const passwordFile = path.join(workDir, 'admin-password');
  writeFileSync(passwordFile, `${ADMIN.password}\n`, { mode: 0o600 });
  server = await startServer(undefined, { args: ['--admin-email', ADMIN.email, '--admin-password-file', passwordFile] });
  sink = await startSink(path.join(workDir, 'mail.jsonl'));
  // The server's one provider, as an operator left it.
  const { token } = await adminCall('POST', '/api/admin/login', null, ADMIN);
  await adminCall('PUT', '/api/admin/ai-providers', token, {
    providers: [{
      configKey: 'local-service', providerType: 'custom', name: 'Office AI box', baseUrl: 'http://127.0.0.1:9/v1',
      model: 'llama3.2-vision', wireApi: 'chat_completions', active: true, order: 1,
    }],
  });
});

after(async () => {
  await app?.stop();
  await server?.stop();
  sink?.stop();
  if (home) cleanup(home);
  if (workDir) cleanup(workDir);
});

const css = (driver, selector) => driver.findElement(By.css(selector));
const textOf = (driver, selector) =>
  driver.executeScript('const e = document.querySelector(arguments[0]); return e ? e.textContent : null', selector);
const waitForTextOf = (driver, selector, expected, what) =>
  waitFor(async () => (await textOf(driver, selector)) === expected, { what: what ?? `"${expected}" in ${selector}`, timeoutMs: 15000 });

async function typeInto(driver, selector, text) {
  const input = await css(driver, selector);
  await input.clear();
  await input.sendKeys(text);
}

async function chooseOption(driver, selector, label) {
  await css(driver, selector).findElement(By.xpath(`.//option[normalize-space()="${label}"]`)).click();
}

async function signInToConsole(driver, page) {
  // A console token left in the keyring by an earlier run belongs to another
  // server: the console opens, the server answers 401 and the sign-in returns.
  await waitFor(
    async () =>
      (await page.route()) === '/admin/login' &&
      (await driver.findElements(By.css('input[placeholder="admin@example.com"]'))).length > 0,
    { what: 'the console sign-in form', timeoutMs: 20000 });
  await page.autofocused('admin@example.com');
  await page.field('admin@example.com').sendKeys(ADMIN.email);
  await page.field('••••••••').sendKeys(ADMIN.password);
  await page.button('Sign in').click();
  await waitFor(async () => (await page.route()) === '/admin', { what: 'the console dashboard', timeoutMs: 20000 });
}

test('console settings: providers, SMTP with a test e-mail, support alerts, storage test and maintenance mode', async () => {
  home = makeHome('admin-settings');
  app = await startApp({ home, env: serverEnv(server), args: ['--admin'] });
  const { driver } = app;
  const page = pageOf(driver);
  try {
    await signInToConsole(driver, page);
    const settingsLink = await waitFor(
      async () => (await driver.findElements(By.css('a[href="#/admin/settings"]')))[0] ?? false,
      { what: 'the console\'s Settings entry', timeoutMs: 15000 });
    await settingsLink.click();
    await page.waitForRoute('/admin/settings');

    // AI & Scanning: the server's provider, then one added from a preset.
    await waitForShown(driver, 'Connect AI services');
    await waitForTextOf(driver, '[data-testid="providers-chip"]', '1 provider connected');
    assert.equal(await textOf(driver, '[data-testid="scanning-chip"]'), 'Scanning: Office AI box');
    assert.equal(await textOf(driver, '[role="tab"][aria-selected="true"]'), 'AI & ScanningVision & Chat');
    await chooseOption(driver, 'select[aria-label="AI provider service to add"]', 'Anthropic');
    await page.button('Add provider').click();
    await waitForTextOf(driver, '[data-testid="providers-chip"]', '2 providers connected');
    const cards = await driver.findElements(By.css('[data-testid="provider-card"]'));
    assert.equal(cards.length, 2);
    const added = cards[1];
    assert.ok((await added.getText()).includes('Key required'));
    const addedKey = await added.findElement(By.css('input[placeholder="Paste provider API key"]'));
    const addedId = (await addedKey.getAttribute('id')).replace(/^provider-/, '').replace(/-key$/, '');
    await chooseOption(driver, '#task-chat-provider', 'Anthropic');
    await waitForTextOf(driver, '[data-testid="task-chat-readiness"]',
      'Anthropic needs an API key before Advisor Chat can be enabled.');
    await addedKey.sendKeys('sk-ant-e2e-key');
    await waitForTextOf(driver, '[data-testid="task-chat-readiness"]',
      'Advisor is configured with Anthropic · claude-haiku-4-5 Save changes to verify this selection with the server.');
    assert.ok((await added.getText()).includes('Key ready'));
    await shotsAtBothWidths(driver, 'admin-settings-ai');

    // Email (SMTP) through its tab: the address keeps it.
    await css(driver, '#settings-tab-email').click();
    await waitFor(async () => (await page.hash()) === '#/admin/settings?tab=email', { what: 'the tab in the address' });
    await waitForShown(driver, 'SMTP Host');
    await typeInto(driver, '#setting-smtp_host', '127.0.0.1');
    await typeInto(driver, '#setting-smtp_port', String(sink.port));
    await typeInto(driver, '#setting-smtp_username', SINK.user);
    await typeInto(driver, '#setting-smtp_password', SINK.password);
    await typeInto(driver, '#setting-smtp_from_name', 'Quavel Ops');
    await typeInto(driver, '#setting-smtp_from_email', 'ops@quavel.test');
    await chooseOption(driver, '#setting-smtp_encryption', 'NONE');
    await page.button('Save Settings').click();
    await waitForTextOf(driver, '[data-testid="settings-status"]', ' Saved');
    // The typed password is gone; the server now holds one.
    await waitFor(async () => (await css(driver, '#setting-smtp_password').getAttribute('value')) === '',
      { what: 'the password field emptied' });
    await waitFor(async () => /^Stored, encrypted/.test(await textOf(driver, '[data-testid="setting-smtp_password-status"]')),
      { what: 'the stored password\'s status' });
    assert.equal(await css(driver, '#setting-smtp_password').getAttribute('placeholder'), 'Leave blank to keep the stored value');

    await typeInto(driver, '#settings-test-email', TEST_TO);
    await page.button('Send').click();
    await waitForTextOf(driver, '[data-testid="test-email-result"]', 'Test email sent successfully');
    await waitFor(() => mails(path.join(workDir, 'mail.jsonl')).some((m) => m.to.includes(TEST_TO)),
      { what: 'the test e-mail in the sink' });
    const mail = mails(path.join(workDir, 'mail.jsonl')).find((m) => m.to.includes(TEST_TO));
    assert.equal(mail.user, SINK.user);

    // Support addresses: one well-formed, one not.
    await typeInto(driver, '#setting-support_emails', 'alerts@example.com, nobody');
    await waitFor(async () => (await driver.findElements(By.css('.settings-chip.is-invalid'))).length === 1,
      { what: 'the invalid chip' });
    const chips = await driver.executeScript(
      'return [...document.querySelectorAll(".settings-chips li")].map((c) => [c.textContent, c.className])');
    assert.deepEqual(chips, [
      ['alerts@example.com', 'settings-chip is-valid'],
      ['nobody (invalid)', 'settings-chip is-invalid'],
    ]);
    await shotsAtBothWidths(driver, 'admin-settings-email');

    // Storage & Server: the test of what the server has stored, then maintenance mode.
    await css(driver, '#settings-tab-system').click();
    await waitFor(async () => (await page.hash()) === '#/admin/settings?tab=system', { what: 'the storage tab' });
    await page.button('Test R2 Connection').click();
    await waitFor(async () => (await textOf(driver, '[data-testid="r2-result"]')) !== null, { what: 'the storage test' });
    const { token } = await adminCall('POST', '/api/admin/login', null, ADMIN);
    const direct = await adminCall('POST', '/api/admin/storage/test-r2', token, {});
    assert.equal(await textOf(driver, '[data-testid="r2-result"]'), direct.message || 'R2 connection failed');
    await css(driver, 'input[aria-label="Maintenance Mode"]').click();
    await page.button('Save Settings').click();
    await waitForTextOf(driver, '[data-testid="settings-status"]', ' Saved');
    await shotsAtBothWidths(driver, 'admin-settings-system');

    // What the server now holds.
    const settings = await adminCall('GET', '/api/admin/settings', token);
    assert.equal(settings.maintenance_mode, '1');
    assert.equal(settings.smtp_host, '127.0.0.1');
    assert.equal(settings.smtp_encryption, 'none');
    assert.equal(settings.support_emails, 'alerts@example.com, nobody');
    assert.equal(settings.ai_chat_provider, addedId);
    assert.equal(settings.secrets.smtp_password.set, true);
    const { providers } = await adminCall('GET', '/api/admin/ai-providers', token);
    assert.deepEqual(providers.map((p) => [p.name, p.active, p.order, p.apiKeySet]),
      [['Office AI box', true, 1, false], ['Anthropic', false, 2, true]]);
  } finally {
    keepLog(home, 'admin-settings');
  }
});
