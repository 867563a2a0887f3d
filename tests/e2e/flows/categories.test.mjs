// The categories page in the real window, on a new cloud ledger: a category
// and a subcategory added through the dialog, one edited, both asked about and
// deleted, with the page drawn at a wide and a narrow width along the way.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { startApp, startServer, screenshot, waitFor, makeHome, cleanup, keepLog } from '../lib/harness.mjs';
import { newUser, registerUser, serverEnv } from '../lib/account.mjs';
import { bridgeCall } from '../lib/ledger.mjs';
import { isShown, pageOf, shotsAtBothWidths } from '../lib/page.mjs';


let server;
let app;
let home;

before(async () => {
  server = await startServer();
  home = makeHome('categories');
  app = await startApp({ home, env: serverEnv(server) });
});

after(async () => {
  await app?.stop();
  await server?.stop();
  if (home) {
    keepLog(home, 'categories');
    cleanup(home);
  }
});

// Nothing on the page reaches past the window's right edge.
async function assertNoSidewaysScroll(driver, what) {
  const [scrollWidth, innerWidth] = await driver.executeScript(
    'return [document.documentElement.scrollWidth, window.innerWidth]');
  assert.ok(scrollWidth <= innerWidth, `${what}: ${scrollWidth} px of page in a ${innerWidth} px window`);
}

const card = (driver, name) =>
  driver.findElement(By.xpath(`//*[@data-testid="category-card"][.//*[contains(@class,"category-name")][normalize-space()="${name}"]]`));
const cardNames = (driver) =>
  driver.executeScript(
    "return [...document.querySelectorAll('.category-card-head .category-name')].map((e) => e.textContent)");
// The dialog's words once it has faded in (WebDriver reads nothing from a
// panel still at opacity 0).
async function dialogText(driver, title) {
  const read = () => driver.findElement(By.css('.dialog-panel')).getText();
  await waitFor(async () => (await read()).includes(title), { what: `the dialog "${title}"` });
  return read();
}
const noDialog = (driver, what) =>
  waitFor(async () => !(await isShown(driver, '.dialog-backdrop')), { what: `${what} closed` });

async function categoryNames(driver) {
  const { viewId } = await bridgeCall(driver, 'store.open');
  const lists = await bridgeCall(driver, 'store.lists', { viewId });
  await bridgeCall(driver, 'store.close', { viewId });
  return lists.categories.map((c) => c.name);
}

test('categories are added, edited and deleted from their page', async () => {
  const { driver } = app;
  const page = pageOf(driver);
  try {
    await registerUser(app, server, newUser('noor', 'Noor Haddad'), 'categories');
    await driver.findElement(By.xpath('//*[@role="tab"][normalize-space()="Cloud"]')).click();
    await page.waitForText('Set up your new cloud database.', { timeoutMs: 20000 });
    await page.button('Create Cloud Database').click();
    await waitFor(async () => (await isShown(driver, '[data-testid="sidebar"]')), { what: 'the main layout', timeoutMs: 30000 });

    await driver.findElement(By.xpath('//*[@data-testid="sidebar"]//*[normalize-space()="Categories"]')).click();
    await page.waitForRoute('/categories');
    await waitFor(() => isShown(driver, '[data-testid="categories-page"]'), { what: 'the categories page' });
    // The page draws its cards once the core's answer arrived.
    const before = await waitFor(async () => {
      const names = await cardNames(driver);
      return names.length > 0 ? names : undefined;
    }, { what: 'the category cards' });

    // Escape leaves the dialog without a change.
    await driver.findElement(By.css('[aria-label="New Category"]')).click();
    await page.autofocused('Name');
    await driver.switchTo().activeElement().sendKeys('Nothing', Key.ESCAPE);
    await noDialog(driver, 'the dialog after Escape');

    // A new category: the type switch, a colour, and Enter to save.
    await driver.findElement(By.css('[aria-label="New Category"]')).click();
    await page.autofocused('Name');
    const newText = await dialogText(driver, 'New Category');
    for (const words of ['New Category', 'expense', 'income', 'Color', 'Cancel', 'Save']) assert.ok(newText.includes(words), `"${words}" in the new category dialog`);
    assert.equal(await page.button('Save').isEnabled(), false, 'Save waits for a name');
    await driver.findElement(By.css('[data-color="#8B5CF6"]')).click();
    await shotsAtBothWidths(driver, 'categories-new-dialog');
    await page.field('Name').sendKeys('Pets', Key.ENTER);
    await noDialog(driver, 'the new category dialog');
    await waitFor(async () => (await cardNames(driver)).includes('Pets'), { what: 'the Pets card' });
    assert.equal(await card(driver, 'Pets').findElement(By.css('.category-summary')).getAttribute('textContent'), '0 transactions');

    // A subcategory from the card, with an icon from the picker.
    await card(driver, 'Pets').findElement(By.css('[title="Add subcategory"]')).click();
    await page.autofocused('Name');
    const subText = await dialogText(driver, 'New Subcategory');
    assert.ok(subText.includes('New Subcategory') && subText.includes('Under: Pets'), subText);
    assert.equal(await isShown(driver, '.category-type-switch'), false, 'no type switch for a subcategory');
    await driver.findElement(By.css('[aria-label="Pick icon"]')).click();
    await driver.findElement(By.xpath('//button[contains(@class,"emoji-picker-emoji")][normalize-space()="💰"]')).click();
    await page.field('Name').sendKeys('Vet');
    await page.button('Save').click();
    await noDialog(driver, 'the subcategory dialog');
    await waitFor(async () => (await card(driver, 'Pets').getAttribute('textContent')).includes('Vet'), { what: 'Vet under Pets, unfolded' });
    assert.equal(await card(driver, 'Pets').findElement(By.css('.category-summary')).getAttribute('textContent'), '0 transactions · 1 subcategory');
    assert.ok((await card(driver, 'Pets').getAttribute('textContent')).includes('Add subcategory'));

    // Editing the subcategory: prefilled, renamed.
    await driver.findElement(By.css('[aria-label="Edit Vet"]')).click();
    await page.autofocused('Name');
    await dialogText(driver, 'Edit Subcategory');
    assert.equal(await page.field('Name').getAttribute('value'), 'Vet');
    await page.field('Name').sendKeys(' visits');
    await page.button('Save').click();
    await noDialog(driver, 'the edit dialog');
    await waitFor(async () => (await card(driver, 'Pets').getAttribute('textContent')).includes('Vet visits'), { what: 'the new name' });
    await shotsAtBothWidths(driver, 'categories-page');
    await assertNoSidewaysScroll(driver, 'the categories page');

    // Deleting the subcategory is asked about, and Cancel keeps it.
    await driver.findElement(By.css('[aria-label="Delete Vet visits"]')).click();
    assert.ok((await dialogText(driver, 'Delete Subcategory')).includes('Delete "Vet visits"? Transactions using it will lose their category.'));
    await page.button('Cancel').click();
    await noDialog(driver, 'the question');
    assert.ok((await card(driver, 'Pets').getAttribute('textContent')).includes('Vet visits'));

    // Deleting the category names its subcategory too, and takes both.
    await card(driver, 'Pets').findElement(By.css('[aria-label="Delete Pets"]')).click();
    const question = await dialogText(driver, 'Delete Category');
    assert.ok(
      question.includes('Delete "Pets" and its 1 subcategory? All associated transactions will lose their category.'),
      question);
    await shotsAtBothWidths(driver, 'categories-delete');
    await page.button('Delete').click();
    await noDialog(driver, 'the question');
    await waitFor(async () => !(await cardNames(driver)).includes('Pets'), { what: 'the Pets card gone' });
    assert.deepEqual(await cardNames(driver), before);
    const left = await categoryNames(driver);
    assert.ok(!left.includes('Pets') && !left.includes('Vet visits'), `left in the ledger: ${left}`);
  } catch (e) {
    await screenshot(driver, 'categories-failure').catch(() => {});
    throw e;
  }
});
