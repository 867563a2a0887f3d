// Budgets, goals, the dashboard and the price tracker in the real window on a
// new user's ledger: a budget fills after a receipt with items is entered and
// turns red once its limit is lowered below what was spent; a goal takes a
// deposit; the dashboard shows both with its chart's tooltip; the price
// tracker lists the receipt's items and a price logged by hand, with the
// product's fluctuation chart and its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup, keepLog } from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv } from '../lib/account.mjs';
import {
  addItem, byLabel, createLocalLedger, dialog, dialogText, enterManually, noDialog, setInputValue, shownText,
  waitForDialogText, waitForShown,
} from '../lib/forms.mjs';
import { pageOf, shotsAtBothWidths } from '../lib/page.mjs';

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

const toScreen = async (driver, page, entry, route) => {
  await driver.findElement(By.xpath(`//*[@data-testid="sidebar"]//*[normalize-space()="${entry}"]`)).click();
  await page.waitForRoute(route);
};
const inDialog = async (driver, css) => (await dialog(driver)).findElement(By.css(css));
const figure = async (card, name) => card.findElement(By.css(`[data-figure="${name}"]`)).getText();
const budgetCard = (driver) => driver.findElement(By.css('.budget-card'));
const goalCard = (driver) => driver.findElement(By.css('.goal-card'));
const classOf = (element) => element.getAttribute('class');

async function pressCardButton(driver, card, label) {
  await driver.actions().move({ origin: card }).perform();
  await card.findElement(By.css(`button[aria-label="${label}"]`)).click();
}

test('budgets, goals, dashboard and price tracker on a small ledger', async () => {
  home = makeHome('money');
  const ledger = path.join(home, 'Documents', 'quavel.sqlite');
  app = await startApp({ home, dialogAnswers: [ledger], env: serverEnv(server) });
  const { driver } = app;
  const page = pageOf(driver);
  try {
    await registerUser(app, server, newUser('bea', 'Bea Santos'), 'money');
    await createLocalLedger(driver, page);

    // An empty ledger's dashboard: nothing spent, the default wallet.
    await waitFor(async () => (await driver.findElements(By.css('[data-figure="total"]'))).length === 1, { what: 'the dashboard' });
    assert.equal(await driver.findElement(By.css('[data-figure="total"]')).getText(), '$0.00');
    assert.ok(!(await shownText(driver)).includes('scheduled pending'));
    await shotsAtBothWidths(driver, 'dashboard-empty');

    // A budget over every category.
    await toScreen(driver, page, 'Budgets', '/budgets');
    await waitForShown(driver, 'No budgets yet');
    await waitForShown(driver, 'Create a budget to start tracking spending.');
    await driver.findElement(By.css('button[aria-label="Add budget"]')).click();
    await waitForDialogText(driver, 'New Budget');
    await page.autofocused('Budget name');
    await page.field('Budget name').sendKeys('Everything');
    await page.field('Amount limit').sendKeys('100');
    const category = await inDialog(driver, 'select[aria-label="Category"]');
    assert.equal(await category.getAttribute('value'), '');
    assert.match(await dialogText(driver), /All categories \(total spend\)/);
    await shotsAtBothWidths(driver, 'budgets-new');
    await page.button('Create').click();
    await noDialog(driver);
    await waitFor(async () => (await driver.findElements(By.css('.budget-card'))).length === 1, { what: 'the budget card' });
    assert.equal(await figure(await budgetCard(driver), 'percent'), '0% spent');

    // A receipt with two items, entered by hand, fills it.
    await enterManually(driver, page);
    await addItem(driver, 'Milk', '2', '2.00');
    await addItem(driver, 'Eggs', '1', '3.50');
    await driver.findElement(By.id('entry-amount')).sendKeys('7.50');
    await byLabel(driver, 'Title').sendKeys('Corner Market');
    await page.button('Save Transaction').click();
    await page.waitForRoute('/transactions');
    await waitForShown(driver, 'Corner Market');

    await toScreen(driver, page, 'Budgets', '/budgets');
    await waitFor(async () => (await figure(await budgetCard(driver), 'percent')) === '8% spent', { what: 'the budget filled' });
    const filled = await budgetCard(driver);
    assert.equal(await figure(filled, 'left'), '$92.50');
    assert.match(await filled.getText(), /\$92\.50 left of \$100/);
    assert.equal(await figure(filled, 'used'), '$7.50 used');
    assert.doesNotMatch(await classOf(await filled.findElement(By.css('[data-figure="percent"]'))), /is-over/);
    await shotsAtBothWidths(driver, 'budgets-filled');

    // Lowered below what was spent: full and in the error colour.
    await pressCardButton(driver, filled, 'Edit Everything');
    await waitForDialogText(driver, 'Edit Budget');
    assert.equal(await page.field('Budget name').getAttribute('value'), 'Everything');
    await setInputValue(driver, await page.field('Amount limit'), '5');
    await page.button('Save').click();
    await noDialog(driver);
    await waitFor(async () => (await figure(await budgetCard(driver), 'percent')) === '100% spent', { what: 'the budget over' });
    const over = await budgetCard(driver);
    assert.equal(await figure(over, 'left'), '$0.00');
    assert.match(await classOf(await over.findElement(By.css('[data-figure="left"]'))), /is-over/);
    assert.match(await classOf(await over.findElement(By.css('[data-figure="percent"]'))), /is-over/);
    assert.match(await classOf(await over.findElement(By.css('[data-figure="limit"]'))), /is-over/);
    await shotsAtBothWidths(driver, 'budgets-over');

    // The delete confirmation; cancelled, the budget stays.
    await pressCardButton(driver, await budgetCard(driver), 'Delete Everything');
    await waitForDialogText(driver, 'Are you sure you want to delete this budget?');
    await page.button('Cancel').click();
    await noDialog(driver);
    assert.equal((await driver.findElements(By.css('.budget-card'))).length, 1);

    // A goal with a deposit.
    await toScreen(driver, page, 'Goals', '/goals');
    await waitForShown(driver, 'No goals yet');
    await driver.findElement(By.css('button[aria-label="Add goal"]')).click();
    await waitForDialogText(driver, 'New Goal');
    await page.autofocused('Goal name (e.g. New Home)');
    await page.field('Goal name (e.g. New Home)').sendKeys('New Home');
    await page.field('Target amount').sendKeys('500');
    await page.button('Create Goal').click();
    await noDialog(driver);
    await waitFor(async () => (await driver.findElements(By.css('.goal-card'))).length === 1, { what: 'the goal card' });
    await page.button('Add Progress').click();
    await waitForDialogText(driver, 'How much did you save toward "New Home"?');
    await page.autofocused('Amount saved');
    await page.field('Amount saved').sendKeys('100');
    await shotsAtBothWidths(driver, 'goals-progress');
    await page.button('Add').click();
    await noDialog(driver);
    await waitForShown(driver, '$400 to go');
    const goal = await goalCard(driver);
    const goalText = await goal.getText();
    for (const words of ['$500', '$100 saved', '20%']) assert.ok(goalText.includes(words), words);
    await shotsAtBothWidths(driver, 'goals');

    // The dashboard: the receipt and the deposit, the budget over, the month's tooltip.
    await driver.findElement(By.xpath('//*[@data-testid="sidebar"]//*[normalize-space()="Dashboard"]')).click();
    await waitFor(async () => (await driver.findElement(By.css('[data-figure="total"]')).getText()) === '$-107.50',
      { what: 'the total balance' });
    assert.match(await driver.findElement(By.css('.dashboard-budget')).getText(), /\$107\.50 \/ \$5\.00/);
    assert.match(await classOf(await driver.findElement(By.css('.dashboard-budget-fill'))), /is-over/);
    const thisMonth = (await driver.findElements(By.css('.months-group .chart-hit'))).at(-1);
    await driver.actions().move({ origin: thisMonth }).perform();
    await waitFor(async () => /Income[\s\S]*\$0\.00[\s\S]*Expense[\s\S]*\$107\.50/.test(await shownText(driver)),
      { what: 'the month tooltip' });
    await screenshot(driver, 'dashboard-tooltip-wide');
    await shotsAtBothWidths(driver, 'dashboard-small');

    // The price tracker: the receipt's items, then a price logged by hand.
    await toScreen(driver, page, 'Price Tracker', '/prices');
    await waitFor(async () => (await driver.findElements(By.css('.price-card'))).length === 2, { what: 'two products' });
    await page.button('Add Price Point').click();
    await waitForDialogText(driver, 'Log Price Point');
    await page.button('Save Price Point').click();
    await waitForDialogText(driver, 'Please enter a product name');
    await page.field('e.g. Milk 1 Gal, Eggs, Picanha...').sendKeys('Milk');
    await page.field('e.g. Costco, Walmart...').sendKeys('Farm Shop');
    // Logged for yesterday at a lower price: the receipt's 2.00 of today is the latest.
    await setInputValue(driver, await page.field('0.00'), '1.60');
    const yesterday = await driver.executeScript(
      `const d = new Date(); d.setDate(d.getDate() - 1);
       const two = (n) => String(n).padStart(2, '0');
       return d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate());`);
    await setInputValue(driver, await (await dialog(driver)).findElement(By.css('input[type="date"]')), yesterday);
    await shotsAtBothWidths(driver, 'prices-log');
    await page.button('Save Price Point').click();
    await noDialog(driver);
    const milk = () => driver.findElement(By.css('.price-card[data-key="milk"]'));
    await waitFor(async () => (await (await milk()).getText()).includes('2 scans'), { what: 'Milk with two scans' });
    assert.match(await (await milk()).getText(), /\+25\.0%/);
    await (await milk()).findElement(By.css('.price-card-head')).click();
    await waitForShown(driver, 'Complete Price History by Date');
    await waitForShown(driver, 'Farm Shop');
    // Oldest first: the logged point, then the receipt's; the net change is the rise.
    await waitForShown(driver, '+$0.40');
    const points = await driver.findElements(By.css('.fluctuation-point .chart-hit'));
    assert.equal(points.length, 2);
    await driver.actions().move({ origin: points[1] }).perform(); // the newest, the receipt's
    await waitFor(async () => (await driver.findElements(By.css('.chart-tooltip-price'))).length === 1, { what: 'the point tooltip' });
    assert.match(await shownText(driver), /\$2\.00/);
    await screenshot(driver, 'prices-tooltip-wide');
    await shotsAtBothWidths(driver, 'prices');
  } catch (e) {
    await screenshot(driver, 'money-failure').catch(() => {});
    console.log('page text at the failure:', await shownText(driver).catch(() => '?'));
    throw e;
  } finally {
    keepLog(home, 'money');
  }
});
