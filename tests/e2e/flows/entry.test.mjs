// Adding and changing transactions in the real window: an expense with two
// items, a store coupon, shipping, tax and a discount is entered by hand and
// lands on the list of its month; its detail shows the breakdown and the
// items; it is edited and deleted. A recurring expense books the rule, the
// paid transaction and the pending occurrence at 09:00. Leaving a form with
// unsaved data asks first.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup, keepLog } from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv } from '../lib/account.mjs';
import { pageOf, shotsAtBothWidths } from '../lib/page.mjs';
import {
  addItem, byLabel, createLocalLedger, dialog, dialogText, enterManually, noDialog, setInputValue, shownText, waitForDialogText, waitForShown,
} from '../lib/forms.mjs';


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

const rowTitled = (driver, title) =>
  driver.findElement(By.xpath(`//div[contains(@class,"transaction-row")][.//span[normalize-space()="${title}"]]`));

test('entry: an expense with items and extras, its detail, edit and delete; a recurring expense; leaving asks', async () => {
  home = makeHome('entry');
  const ledger = path.join(home, 'Documents', 'quavel.sqlite');
  app = await startApp({ home, dialogAnswers: [ledger], env: serverEnv(server) });
  const { driver } = app;
  const page = pageOf(driver);
  try {
    await registerUser(app, server, newUser('ema', 'Ema Lindqvist'), 'entry');
    await createLocalLedger(driver, page);

    // The chooser: every way to add is on.
    await driver.findElement(By.css('.layout-add')).click();
    await page.waitForRoute('/add');
    await page.waitForText('How would you like to add?');
    await page.waitForText('Scan a receipt, import a statement, or fill in manually');
    for (const words of ['Scan Receipt', 'Open Camera', 'Upload Photo', 'Import Statement']) {
      const button = await page.buttonStartingWith(words);
      assert.equal(await button.isEnabled(), true, `${words} is enabled`);
    }
    await shotsAtBothWidths(driver, 'entry-chooser');
    await page.buttonStartingWith('Enter Manually').click();
    await waitFor(async () => (await driver.findElements(By.css('.entry-form'))).length === 1, { what: 'the entry form' });

    // Two articles, the first lowered by the store coupon printed under it.
    await addItem(driver, 'Milk', '2', '3.00');
    await addItem(driver, 'Store coupon', '1', '-1.50');
    await addItem(driver, 'Bread', '1', '4.25');
    const items = await driver.findElement(By.css('.entry-items')).getText();
    assert.match(items, /-\$1\.50/);
    assert.match(items, /discount/);
    assert.equal(await driver.findElement(By.css('[data-testid="items-subtotal"]')).getText(), '$8.75');
    await page.waitForText('(Discount: -$1.50)');

    // Shipping, tax, a discount; the amount typed differs from the total.
    const extra = (label) => driver.findElement(By.xpath(`//label[contains(@class,"entry-extra")][.//*[normalize-space()="${label}"]]//input`));
    await extra('Shipping').sendKeys('4.99');
    await extra('Tax').sendKeys('1.20');
    await extra('Discount / credit').sendKeys('2');
    await driver.findElement(By.id('entry-amount')).sendKeys('10');
    await page.waitForText('Amount is $10.00 — use $12.94 instead');
    const summary = await driver.findElement(By.css('.entry-summary')).getText();
    for (const line of ['Items subtotal', '$8.75', '+$4.99', '+$1.20', '−$2.00', '$12.94']) assert.ok(summary.includes(line), line);
    await page.button('Amount is $10.00 — use $12.94 instead').click();
    await waitFor(async () => (await driver.findElement(By.id('entry-amount')).getAttribute('value')) === '12.94', { what: 'the amount set to the total' });
    // The button goes once the figures agree; the Save button moves up with it.
    await waitFor(async () => (await driver.findElements(By.css('.entry-mismatch'))).length === 0, { what: 'the mismatch button gone' });

    // The checks speak before anything is written.
    await page.button('Save Transaction').click();
    await page.waitForText('Please enter a merchant or transaction title.');
    await byLabel(driver, 'Title').sendKeys('Corner Market');
    await setInputValue(driver, await byLabel(driver, 'Date'), '2025-11-03');
    await shotsAtBothWidths(driver, 'entry-form');

    // Back with unsaved data asks; Cancel keeps the form.
    await byLabel(driver, 'Back').click();
    await page.waitForText('Discard changes?');
    await page.waitForText('You have unsaved data. If you leave now it will be lost.');
    await shotsAtBothWidths(driver, 'entry-discard');
    await page.button('Cancel').click();
    await noDialog(driver);
    assert.equal(await byLabel(driver, 'Title').getAttribute('value'), 'Corner Market');

    // Ctrl+Enter saves; the list opens on the transaction's month.
    await byLabel(driver, 'Title').sendKeys(Key.chord(Key.CONTROL, Key.RETURN));
    await page.waitForRoute('/transactions?year=2025&month=11', { timeoutMs: 10000 });
    await page.waitForText('Nov 3');
    await waitForShown(driver, 'Corner Market');
    await waitForShown(driver, 'Restaurants');
    await page.waitForText('−$12.94');
    await shotsAtBothWidths(driver, 'entry-saved-list');

    // The detail: breakdown with the stored items' subtotal, and the items, coupon folded in.
    await (await rowTitled(driver, 'Corner Market')).click();
    await waitForDialogText(driver, 'Breakdown');
    const detail = await dialogText(driver);
    for (const line of ['Nov 03, 2025', '-$12.94', 'Items subtotal', '$8.75', '+$4.99', '+$1.20', '−$2.00', 'Receipt Items'])
      assert.ok(detail.includes(line), `${line} in the detail`);
    await (await dialog(driver)).findElement(By.xpath('.//button[contains(normalize-space(), "Receipt Items")]')).click();
    await waitForDialogText(driver, 'Milk');
    const opened = await dialogText(driver);
    assert.ok(opened.includes('$4.50'), 'Milk less the coupon');
    assert.ok(opened.includes('Bread') && opened.includes('$4.25'));
    assert.ok(!opened.includes('Store coupon'), 'the coupon is folded into Milk');
    await shotsAtBothWidths(driver, 'entry-detail');

    // Edit: a new title and amount.
    await page.buttonStartingWith('Edit').click();
    await page.waitForText('Edit Transaction');
    const editTitle = await (await dialog(driver)).findElement(By.css('input[placeholder="e.g. Pollotropical"]'));
    assert.equal(await editTitle.getAttribute('value'), 'Corner Market');
    await editTitle.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    await editTitle.sendKeys('Corner Market & Deli');
    const editAmount = await (await dialog(driver)).findElement(By.css('input[placeholder="0.00"]'));
    await editAmount.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    await editAmount.sendKeys('13.50');
    await shotsAtBothWidths(driver, 'entry-edit');
    await (await dialog(driver)).findElement(By.xpath('.//button[normalize-space()="Save"]')).click();
    await noDialog(driver);
    await waitForShown(driver, 'Corner Market & Deli');
    await page.waitForText('−$13.50');

    // Delete after the confirmation.
    await (await rowTitled(driver, 'Corner Market & Deli')).click();
    await waitForDialogText(driver, 'Breakdown');
    await page.buttonStartingWith('Delete').click();
    await page.waitForText('Are you sure you want to delete this transaction? This action cannot be undone.');
    await (await dialog(driver)).findElement(By.xpath('.//button[normalize-space()="Delete"]')).click();
    await noDialog(driver);
    await waitFor(async () => !(await shownText(driver)).includes('Corner Market'), { what: 'the transaction deleted' });

    // A recurring expense: the schedule editor, then rule, paid transaction and pending occurrence.
    await enterManually(driver, page);
    await driver.findElement(By.id('entry-amount')).sendKeys('30');
    await byLabel(driver, 'Title').sendKeys('Gym membership');
    await driver.findElement(By.css('[role="switch"]')).click();
    await waitForDialogText(driver, 'Recurring Schedule');
    await waitForDialogText(driver, 'Schedule Preview');
    await waitForDialogText(driver, 'Today (Paid)');
    await shotsAtBothWidths(driver, 'entry-schedule');
    await page.button('Apply Schedule').click();
    await noDialog(driver);
    await page.waitForText('Scheduled Pending');
    const today = await driver.executeScript(
      'const d = new Date(); return [d.getFullYear(), d.getMonth() + 1, d.getDate()]');
    await page.waitForText(`Repeats monthly on day ${today[2]}`);
    const next = await driver.findElement(By.xpath('//*[starts-with(normalize-space(), "Next: ")]')).getText();
    const nextDate = next.match(/\d{4}-\d{2}-\d{2}/)[0];
    await shotsAtBothWidths(driver, 'entry-recurring');
    await page.button('Save Transaction').click();
    await page.waitForRoute(`/transactions?year=${today[0]}&month=${today[1]}`, { timeoutMs: 10000 });
    await waitForShown(driver, 'Gym membership');

    // The pending occurrence waits in the next date's month at 09:00.
    const [ny, nm] = nextDate.split('-').map(Number);
    await driver.executeScript(`location.hash = '#/transactions?year=${ny}&month=${nm}'`);
    await page.waitForText('Pending');
    await page.waitForText('09:00');
    await (await rowTitled(driver, 'Gym membership')).click();
    await waitForDialogText(driver, 'Scheduled · Pending');
    await waitForDialogText(driver, 'Pending payments do not impact current cleared cash balance.');
    await shotsAtBothWidths(driver, 'entry-pending-detail');
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await noDialog(driver);
    await byLabel(driver, 'Manage Recurring Payments').click();
    await waitForDialogText(driver, 'Recurring Payments & Income');
    await waitForDialogText(driver, 'Active Schedules (1)');
    await waitForDialogText(driver, `Repeats monthly on day ${today[2]}`);
    await shotsAtBothWidths(driver, 'entry-manager');
    await page.button('Done').click();
    await noDialog(driver);

    // Leaving a form with unsaved data: Discard goes back to the chooser.
    await enterManually(driver, page);
    await byLabel(driver, 'Title').sendKeys('Half typed');
    await byLabel(driver, 'Back').click();
    await page.waitForText('Discard changes?');
    await page.button('Discard').click();
    await page.waitForText('How would you like to add?');
    // A form without unsaved data leaves at once.
    await page.buttonStartingWith('Enter Manually').click();
    await waitFor(async () => (await driver.findElements(By.css('.entry-form'))).length === 1, { what: 'the entry form' });
    assert.equal(await byLabel(driver, 'Title').getAttribute('value'), '', 'a fresh form');
    await byLabel(driver, 'Back').click();
    await page.waitForText('How would you like to add?');
  } catch (e) {
    await screenshot(driver, 'entry-failure').catch(() => {});
    console.log('page text at the failure:', await page.bodyText().catch(() => '?'));
    throw e;
  } finally {
    keepLog(home, 'entry');
  }
});
