// The wallets screen in the real window: a new user's ledger starts with its
// default wallet; a wallet is added with an emoji and a colour, edited and
// deleted again, and the delete button is there only while two wallets exist.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup, keepLog } from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv } from '../lib/account.mjs';
import { pageOf, shotsAtBothWidths } from '../lib/page.mjs';
import { createLocalLedger } from '../lib/forms.mjs';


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

const cards = (driver) => driver.findElements(By.css('.wallet-card'));
const cardNamed = (driver, name) =>
  driver.findElement(By.xpath(`//article[contains(@class,"wallet-card")][.//a[normalize-space()="${name}"]]`));
const dialog = (driver) => driver.findElement(By.css('[role="dialog"], [role="alertdialog"]'));

function cardNames(driver) {
  return driver.executeScript(
    "return [...document.querySelectorAll('.wallet-card-name')].map((e) => e.textContent)");
}

// The card's buttons show while the pointer is over it, as a user would reach them.
async function pressCardButton(driver, name, label) {
  const card = await cardNamed(driver, name);
  await driver.actions().move({ origin: card }).perform();
  await card.findElement(By.css(`button[aria-label="${label} ${name}"]`)).click();
}

async function activeElementId(driver) {
  return driver.executeScript('return document.activeElement && document.activeElement.id');
}

async function chooseCurrency(driver, code) {
  await (await dialog(driver)).findElement(By.css(`select option[value="${code}"]`)).click();
}

test('wallets: add with an emoji and a colour, edit, delete with two wallets', async (t) => {
  home = makeHome('wallets');
  const ledger = path.join(home, 'Documents', 'quavel.sqlite');
  app = await startApp({ home, dialogAnswers: [ledger], env: serverEnv(server) });
  const { driver } = app;
  const page = pageOf(driver);
  try {
    // A signed-in user with a new local ledger.
    await registerUser(app, server, newUser('wanda', 'Wanda Okafor'), 'wallets');
    await createLocalLedger(driver, page);

    // From the navigation to the screen: the default wallet alone, no delete button.
    await driver.findElement(By.xpath('//*[@data-testid="sidebar"]//*[normalize-space()="Wallets"]')).click();
    await page.waitForRoute('/wallets');
    await waitFor(async () => (await cards(driver)).length === 1, { what: 'the default wallet' });
    assert.deepEqual(await cardNames(driver), ['Main Wallet']);
    const main = await cardNamed(driver, 'Main Wallet');
    assert.equal(await main.findElement(By.css('.wallet-card-currency')).getText(), 'USD');
    assert.equal(await main.findElement(By.css('[data-figure="balance"]')).getText(), '$0.00');
    assert.equal((await main.findElements(By.css('[data-glyph="wallet"]'))).length, 1, 'the glyph, not the word "Wallet"');
    assert.equal((await driver.findElements(By.css('.wallet-card button[aria-label^="Delete"]'))).length, 0);
    assert.equal(await driver.findElement(By.css('h1')).getText(), 'Wallets');
    await shotsAtBothWidths(driver, 'wallets-one');

    // Add: the name has the focus; the picker, a swatch and a currency.
    await driver.findElement(By.css('button[aria-label="Add wallet"]')).click();
    await page.waitForText('Add Wallet');
    await page.autofocused('Wallet name');
    await page.field('Wallet name').sendKeys('Travel Fund');
    const picker = () => dialog(driver).then((d) => d.findElement(By.css('.emoji-picker-button')));
    assert.equal(await (await picker()).getText(), '💳');
    await (await picker()).click();
    await page.waitForText('Finance');
    await (await dialog(driver)).findElement(By.css('.emoji-picker-dot[aria-label="Transport"]')).click();
    await page.waitForText('Transport');
    await shotsAtBothWidths(driver, 'wallets-add-picker');
    await (await dialog(driver)).findElement(By.xpath('.//button[normalize-space()="✈️"]')).click();
    assert.equal(await (await picker()).getText(), '✈️');
    await (await dialog(driver)).findElement(By.css('[data-color="#8B5CF6"]')).click();
    await chooseCurrency(driver, 'EUR');
    const offered = await (await dialog(driver)).findElements(By.css('select option'));
    assert.deepEqual(await Promise.all(offered.map((o) => o.getAttribute('value'))), ['USD', 'EUR', 'GBP', 'BRL', 'JPY', 'CAD', 'AUD']);
    await shotsAtBothWidths(driver, 'wallets-add');
    await page.button('Create Wallet').click();
    await waitFor(async () => (await cards(driver)).length === 2, { what: 'the new wallet' });
    assert.deepEqual(await cardNames(driver), ['Main Wallet', 'Travel Fund']);
    const travel = await cardNamed(driver, 'Travel Fund');
    assert.equal(await travel.findElement(By.css('.wallet-card-emoji')).getText(), '✈️');
    assert.equal(await travel.findElement(By.css('.wallet-card-currency')).getText(), 'EUR');
    assert.equal(await travel.findElement(By.css('[data-figure="income"]')).getText(), '$0.00');
    assert.equal((await driver.findElements(By.css('.wallet-card button[aria-label^="Delete"]'))).length, 2);
    await shotsAtBothWidths(driver, 'wallets-two');

    // Edit: pre-filled, more currencies, Save only with a name, Enter saves.
    await pressCardButton(driver, 'Travel Fund', 'Edit');
    await page.waitForText('Edit Wallet');
    await waitFor(async () => (await activeElementId(driver)) === 'edit-wallet-name', { what: 'the focus in the name' });
    const name = () => driver.findElement(By.id('edit-wallet-name'));
    assert.equal(await name().getAttribute('value'), 'Travel Fund');
    assert.equal(await (await picker()).getText(), '✈️');
    for (const code of ['MXN', 'COP', 'CLP', 'ARS'])
      assert.equal((await (await dialog(driver)).findElements(By.css(`option[value="${code}"]`))).length, 1, code);
    await name().sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    await waitFor(async () => !(await page.button('Save').isEnabled()), { what: 'Save disabled for a blank name' });
    await name().sendKeys('Trips');
    await chooseCurrency(driver, 'MXN');
    await (await dialog(driver)).findElement(By.css('[data-color="#F97316"]')).click();
    await shotsAtBothWidths(driver, 'wallets-edit');
    await name().sendKeys(Key.RETURN);
    await waitFor(async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0, { what: 'the edit dialog closed' });
    await waitFor(async () => (await cardNames(driver)).includes('Trips'), { what: 'the edited name' });
    assert.equal(await (await cardNamed(driver, 'Trips')).findElement(By.css('.wallet-card-currency')).getText(), 'MXN');

    // Escape leaves the edit dialog without a change.
    await pressCardButton(driver, 'Trips', 'Edit');
    await page.waitForText('Edit Wallet');
    await waitFor(async () => (await activeElementId(driver)) === 'edit-wallet-name', { what: 'the focus in the name' });
    await name().sendKeys('!!', Key.ESCAPE);
    await waitFor(async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0, { what: 'Escape closed it' });
    assert.deepEqual(await cardNames(driver), ['Main Wallet', 'Trips']);

    // Delete: the confirmation's texts, then one wallet and no delete button.
    await pressCardButton(driver, 'Trips', 'Delete');
    await page.waitForText('Delete Wallet');
    await page.waitForText(
      'Are you sure you want to delete this wallet? All associated transactions will remain but lose their wallet link.');
    await shotsAtBothWidths(driver, 'wallets-delete');
    await page.button('Delete').click();
    await waitFor(async () => (await cards(driver)).length === 1, { what: 'the wallet deleted' });
    assert.deepEqual(await cardNames(driver), ['Main Wallet']);
    assert.equal((await driver.findElements(By.css('.wallet-card button[aria-label^="Delete"]'))).length, 0);

    // A card opens its wallet's transactions.
    await (await cardNamed(driver, 'Main Wallet')).findElement(By.css('.wallet-card-balance')).click();
    await page.waitForRoute('/transactions?wallet=');
  } catch (e) {
    await screenshot(driver, 'wallets-failure').catch(() => {});
    throw e;
  } finally {
    keepLog(home, 'wallets');
  }
});
