// Dialogs, fields and the entry form as a user reaches them, shared by the
// flows of the money screens.
import { By, Key } from 'selenium-webdriver';
import { waitFor } from './harness.mjs';

export const dialog = (driver) => driver.findElement(By.css('[role="dialog"], [role="alertdialog"]'));
export const byLabel = (driver, label) => driver.findElement(By.css(`[aria-label="${label}"]`));
export const noDialog = (driver) =>
  waitFor(async () => (await driver.findElements(By.css('[role="dialog"], [role="alertdialog"]'))).length === 0,
    { what: 'no dialog open' });

// Date, time and number inputs take typed text in the order of the machine's
// locale; their value is set the way a picker sets it instead.
export async function setInputValue(driver, element, value) {
  await driver.executeScript(
    `const input = arguments[0];
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[1]);
     input.dispatchEvent(new Event('input', { bubbles: true }));
     input.dispatchEvent(new Event('change', { bubbles: true }));`,
    element, value);
}

// The page's rendered words. Texts cut by an ellipsis (overflow hidden) count
// as not shown for the driver's own text reading, so innerText is read instead.
export const shownText = (driver) => driver.executeScript('return document.body.innerText');
export const waitForShown = (driver, text, timeoutMs = 10000) =>
  waitFor(async () => (await shownText(driver)).includes(text), { what: `the text "${text}"`, timeoutMs });
// A dialog's words as written (headings are drawn in capitals by the style).
export const dialogText = (driver) =>
  driver.executeScript('const d = document.querySelector(\'[role="dialog"], [role="alertdialog"]\'); return d ? d.textContent : ""');
export const waitForDialogText = (driver, text) =>
  waitFor(async () => (await dialogText(driver)).includes(text), { what: `"${text}" in the dialog` });

// From any screen to an empty entry form.
export async function enterManually(driver, page) {
  await driver.findElement(By.css('.layout-add')).click();
  await page.waitForRoute('/add');
  await page.waitForText('How would you like to add?');
  await page.buttonStartingWith('Enter Manually').click();
  await waitFor(async () => (await driver.findElements(By.css('.entry-form'))).length === 1, { what: 'the entry form' });
}

// One receipt line typed into the entry form's items.
export async function addItem(driver, name, qty, price) {
  const inputs = async () => driver.findElement(By.css('[data-testid="new-item"]'));
  if ((await driver.findElements(By.css('[data-testid="new-item"]'))).length === 0)
    await driver.findElement(By.css('.entry-add-item')).click();
  const line = await inputs();
  await line.findElement(By.css('[aria-label="Item name"]')).sendKeys(name);
  await setInputValue(driver, await line.findElement(By.css('[aria-label="Qty"]')), qty);
  // Enter in the price input adds the line.
  await line.findElement(By.css('[aria-label="Unit price"]')).sendKeys(price, Key.RETURN);
  await waitFor(async () => (await driver.findElement(By.css('.entry-items')).getText()).includes(name),
    { what: `the item ${name}` });
}

// A new user's first run: "Create" a new local ledger and land in the main layout.
export async function createLocalLedger(driver, page) {
  await page.waitForText('Set up your database', { what: 'the first-time setup', timeoutMs: 20000 });
  const tab = () => driver.findElement(By.xpath('//*[@role="tab"][normalize-space()="Create"]'));
  await tab().click();
  await waitFor(async () => (await tab().getAttribute('aria-selected')) === 'true', { what: 'the Create tab' });
  await page.button('Create Database').click();
  await waitFor(async () => (await page.route()) === '/', { what: 'the main layout', timeoutMs: 30000 });
}
