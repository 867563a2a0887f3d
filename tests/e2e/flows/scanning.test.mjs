// Receipt scanning and statement import in the real window, against a server
// with no AI provider set up: the server's built-in offline reader answers.
// A receipt photo chosen under "Upload Photo" fills the form with its items,
// is saved, and its detail shows them; a statement PDF is read, reviewed and
// its selected rows imported; the live viewfinder takes a frame from
// WebKit's fake camera and sends it to the reader.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { startApp, startServer, waitFor, makeHome, cleanup, dialogAnswersFile, unusedDialogAnswers } from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv } from '../lib/account.mjs';
import { pageOf, shotsAtBothWidths } from '../lib/page.mjs';
import { byLabel, createLocalLedger, dialog, dialogText, noDialog, waitForDialogText, waitForShown } from '../lib/forms.mjs';

const samplesTool = process.env.QUAVEL_SCAN_SAMPLES_TOOL;

let server;
let app;
let home;

before(async () => {
  server = await startServer();
});

after(async () => {
  await app?.stop();
  await server?.stop();
  if (home) cleanup(home);
});

// The next native chooser the program opens picks `file`.
const answerNextChooser = (file) => appendFileSync(dialogAnswersFile(home), `open ${file}\n`);

const money = (n) => `$${n.toFixed(2)}`;
const words = (text) => text.toUpperCase().replace(/[^A-Z0-9]/g, '');

async function openChooser(driver, page) {
  await driver.findElement(By.css('.layout-add')).click();
  await page.waitForRoute('/add');
  await page.waitForText('How would you like to add?');
}

test('scanning: a receipt photo fills the form and is saved with its items; a statement PDF is imported; the live camera sends a frame',
  { skip: !samplesTool && 'QUAVEL_SCAN_SAMPLES_TOOL is not set' }, async () => {
    home = makeHome('scanning');
    const samples = path.join(home, 'samples');
    execFileSync(samplesTool, [samples]);
    const receipt = JSON.parse(readFileSync(path.join(samples, 'receipt.json'), 'utf8'));
    const statement = JSON.parse(readFileSync(path.join(samples, 'statement.json'), 'utf8'));
    const ledger = path.join(home, 'Documents', 'quavel.sqlite');
    app = await startApp({ home, dialogAnswers: [ledger], env: serverEnv(server) });
    const { driver } = app;
    const page = pageOf(driver);

    await registerUser(app, server, newUser('sana', 'Sana Okafor'), 'scanning');
    await createLocalLedger(driver, page);

    // Scan Receipt offers the ways to take a photo.
    await openChooser(driver, page);
    await page.buttonStartingWith('Scan Receipt').click();
    await waitForDialogText(driver, 'Choose how to add your photo');
    for (const option of ['Device Camera', 'Live Viewfinder Scanner', 'Photo Gallery / Files', 'Cancel'])
      assert.ok((await dialogText(driver)).includes(option), option);
    await shotsAtBothWidths(driver, 'scan-photo-choice');
    await page.button('Cancel').click();
    await noDialog(driver);

    // Upload Photo: the native chooser picks the photo; the reader fills the form.
    answerNextChooser(path.join(samples, 'receipt.jpg'));
    await page.buttonStartingWith('Upload Photo').click();
    await waitFor(async () => (await driver.findElements(By.css('.entry-form'))).length === 1,
      { what: 'the form filled from the receipt', timeoutMs: 90000 });
    assert.deepEqual(unusedDialogAnswers(home), [], 'the chooser was asked once');
    const title = await byLabel(driver, 'Title').getAttribute('value');
    assert.equal(words(title), words(receipt.store));
    assert.equal(await driver.findElement(By.id('entry-amount')).getAttribute('value'), String(receipt.total));
    assert.equal(await byLabel(driver, 'Date').getAttribute('value'), receipt.date);
    const items = await driver.findElement(By.css('.entry-items')).getText();
    const first = receipt.items[0];
    assert.ok(words(items).includes(words(first.name)), `the first item ${first.name} is in the form`);
    assert.ok(items.includes(money(first.total)), `its price ${money(first.total)} is in the form`);
    // OCR may miss a line of a photo; every line the form shows is stored.
    const itemCount = (await driver.findElements(By.css('.entry-item-name'))).length;
    assert.ok(itemCount >= receipt.items.length - 3, `${itemCount} of the receipt's ${receipt.items.length} lines read`);
    await shotsAtBothWidths(driver, 'scan-form-filled');

    // Saved the usual way; the detail view shows the stored items.
    await page.button('Save Transaction').click();
    await page.waitForRoute('/transactions?', { timeoutMs: 10000 });
    await waitForShown(driver, title);
    await driver.findElement(By.xpath(`//div[contains(@class,"transaction-row")][.//span[normalize-space()="${title}"]]`)).click();
    await waitForDialogText(driver, 'Breakdown');
    assert.ok((await dialogText(driver)).includes(`Receipt Items${itemCount}`), 'every item of the form was stored');
    await (await dialog(driver)).findElement(By.xpath('.//button[contains(normalize-space(), "Receipt Items")]')).click();
    await waitFor(async () => words(await dialogText(driver)).includes(words(first.name)),
      { what: `the item ${first.name} in the detail` });
    await shotsAtBothWidths(driver, 'scan-detail');
    await byLabel(driver, 'Close').click();
    await noDialog(driver);

    // A statement PDF: read, reviewed, every row imported.
    await openChooser(driver, page);
    await page.buttonStartingWith('Import Statement').click();
    await waitForDialogText(driver, 'Drop your statement here');
    await shotsAtBothWidths(driver, 'statement-upload');
    answerNextChooser(path.join(samples, 'statement.pdf'));
    await driver.findElement(By.css('.statement-drop')).click();
    await waitForDialogText(driver, `${statement.length} found`);
    const rows = await driver.findElements(By.css('.statement-rows > li'));
    assert.equal(rows.length, statement.length);
    await page.waitForText(`${statement.length} of ${statement.length} selected`);
    await shotsAtBothWidths(driver, 'statement-review');
    // One row left out.
    await rows[0].findElement(By.css('input[type="checkbox"]')).click();
    const count = statement.length - 1;
    await page.waitForText(`${count} will be imported`);
    await page.buttonStartingWith(`Import ${count}`).click();
    await waitForDialogText(driver, `${count} transactions imported`);
    await shotsAtBothWidths(driver, 'statement-done');
    await page.button('Done').click();
    await noDialog(driver);

    // The live viewfinder: WebKit's fake camera, the shutter, the reader's answer.
    await page.buttonStartingWith('Scan Receipt').click();
    await waitForDialogText(driver, 'Choose how to add your photo');
    await page.buttonStartingWith('Live Viewfinder Scanner').click();
    await page.waitForText('Align receipt inside frame');
    await waitFor(() => driver.executeScript('const v = document.querySelector("video"); return !!v && v.videoWidth > 0'),
      { what: 'the camera picture' });
    await shotsAtBothWidths(driver, 'scan-viewfinder');
    await byLabel(driver, 'Take photo').click();
    // The fake camera's picture carries some printed words and figures, so
    // the reader may make a receipt of it or find none: either is its answer.
    const outcome = async () => {
      if ((await driver.findElements(By.css('.entry-form'))).length === 1) return 'form';
      return (await dialogText(driver)).includes("Couldn't read that one!") ? 'error' : null;
    };
    await waitFor(outcome, { what: 'the answer for the camera frame', timeoutMs: 90000 });
    assert.equal(await driver.executeScript('return document.querySelector("video")'), null, 'the viewfinder closed');
    await shotsAtBothWidths(driver, 'scan-camera-answer');
    if ((await outcome()) === 'error') {
      await page.buttonStartingWith('Got it').click();
      await noDialog(driver);
      await page.waitForText('How would you like to add?');
    }
  });
