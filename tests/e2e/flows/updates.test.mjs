// The desktop update check in the real window: a release newer than the
// program, published in the local server's data folder, is offered a few
// seconds after start above every screen; "Later" hides it for the rest of
// the page's life. The settings screen's own check reads the same release.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { writeFileSync } from 'node:fs';
import { By } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup } from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv } from '../lib/account.mjs';
import { clickWhenSettled, isShown, pageOf, resizeTo, shotsAtBothWidths, NARROW, WIDE } from '../lib/page.mjs';
import { createLocalLedger } from '../lib/forms.mjs';

let server;
let app;
let home;

const RELEASE = {
  version: '1.0.6',
  platforms: {
    windows: { installer: { url: '/files/Quavel-Setup-1.0.6.exe', sizeFormatted: '84.2 MB' } },
    linux: { package: { url: '/files/quavel_1.0.6_amd64.deb', sizeFormatted: '70.5 MB' } },
  },
};

const NOTICE = '[aria-label="Application update available"]';

before(async () => {
  server = await startServer();
  // Published as an operator does: release.json in the server's data folder.
  writeFileSync(path.join(server.dataDir, 'release.json'), JSON.stringify(RELEASE, null, 2));
});

after(async () => {
  await app?.stop();
  await server?.stop();
  if (home) cleanup(home);
});

test('updates: a newer release is offered after start, "Later" hides it, settings checks it', async () => {
  home = makeHome('updates');
  const ledger = path.join(home, 'Documents', 'quavel.sqlite');
  app = await startApp({ home, dialogAnswers: [ledger], env: serverEnv(server) });
  const { driver } = app;
  const page = pageOf(driver);
  try {
    // Offered over the first screen shortly after start.
    await page.waitForText('Welcome back', { what: 'the sign-in screen' });
    await waitFor(() => isShown(driver, NOTICE), { what: 'the update notice', timeoutMs: 15000 });
    const notice = await driver.findElement(By.css(NOTICE));
    assert.equal(await notice.findElement(By.css('h2')).getText(), 'Update Available');
    assert.equal(await notice.findElement(By.css('.update-notice-platform')).getText(), 'Linux');
    assert.equal(
      await notice.findElement(By.css('.update-notice-text')).getText(),
      'A new version of Quavel (v1.0.6) is available. You are currently on v1.0.4. (70.5 MB)');
    const close = await notice.findElement(By.css('button[aria-label="Dismiss update notification"]'));
    assert.equal(await close.getAttribute('title'), 'Dismiss');
    await shotsAtBothWidths(driver, 'updates-notice');

    // The notice stays inside the window at both widths.
    for (const size of [NARROW, WIDE]) {
      await resizeTo(driver, size);
      const fits = await driver.executeScript(`
        const r = document.querySelector('${NOTICE}').getBoundingClientRect();
        return r.left >= 0 && r.right <= window.innerWidth && r.bottom <= window.innerHeight;`);
      assert.ok(fits, `the notice fits a ${size.width} px wide window`);
    }

    // "Later": gone, and it stays gone while the user moves on.
    await notice.findElement(By.xpath('.//button[normalize-space()="Later"]')).click();
    await waitFor(async () => !(await isShown(driver, NOTICE)), { what: 'the notice to go' });
    await screenshot(driver, 'updates-after-later');

    await registerUser(app, server, newUser('ulla', 'Ulla Petrov'), 'updates');
    await createLocalLedger(driver, page);
    assert.equal(await isShown(driver, NOTICE), false, 'a dismissed notice stays hidden on this page');

    // The settings screen's own check reads the same release.
    await driver.executeScript("location.hash = '#/settings'");
    await page.waitForRoute('/settings');
    const check = await waitFor(
      async () => {
        const found = await driver.findElements(By.xpath('//button[normalize-space()="Check Updates"]'));
        return found[0] ?? false;
      },
      { what: 'the "Check Updates" button', timeoutMs: 15000 });
    await clickWhenSettled(driver, check, 'the "Check Updates" button');
    const resultLine = async () => {
      const line = await driver.findElements(By.css('[data-testid="update-result"]'));
      return line.length > 0 && (await line[0].getText());
    };
    // A click can be lost while the screen redraws the section under it; the
    // button is disabled while a check runs, so clicking again never starts two.
    const result = await waitFor(
      async () => {
        const shown = await resultLine();
        if (shown) return shown;
        const again = await driver.findElements(By.xpath('//button[normalize-space()="Check Updates" and not(@disabled)]'));
        if (again.length > 0) await again[0].click();
        return false;
      },
      { what: 'the update check result', timeoutMs: 20000, intervalMs: 2000 });
    assert.match(result, /New version v1\.0\.6 is available!/);
    await shotsAtBothWidths(driver, 'updates-settings-check');
  } catch (e) {
    await screenshot(driver, 'updates-failure').catch(() => undefined);
    throw e;
  }
});
