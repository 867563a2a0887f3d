// Reading and driving the page: texts, the route, fields by placeholder and
// buttons by their words.
import { By } from 'selenium-webdriver';
import { screenshot, waitFor } from './harness.mjs';

export function pageOf(driver) {
  const bodyText = () => driver.findElement(By.css('body')).getText();
  const page = {
    bodyText,
    hash: () => driver.executeScript('return location.hash'),
    // The page's route: the hash without its "#", and "/" before any navigation.
    route: async () => (await page.hash()).replace(/^#/, '') || '/',
    field: (placeholder) => driver.findElement(By.css(`input[placeholder="${placeholder}"]`)),
    button: (text) => driver.findElement(By.xpath(`//button[normalize-space()="${text}"]`)),
    // Buttons whose words start with `text` (cards that carry a title and a line under it).
    buttonStartingWith: (text) => driver.findElement(By.xpath(`//button[starts-with(normalize-space(), "${text}")]`)),
    // The screens focus their first field once they are drawn; typing before
    // that lands in the wrong field, so wait for it.
    autofocused: (placeholder) =>
      waitFor(
        async () => (await driver.executeScript('return document.activeElement?.placeholder ?? null')) === placeholder,
        { what: `the focus in "${placeholder}"` }),
    waitForText: (text, options = {}) =>
      waitFor(async () => (await bodyText()).includes(text), { what: `the text "${text}"`, ...options }),
    waitForRoute: (prefix, options = {}) =>
      waitFor(async () => (await page.hash()).startsWith(`#${prefix}`), { what: `the route ${prefix}`, ...options }),
    innerSize: () => driver.executeScript('return [window.innerWidth, window.innerHeight]'),
  };
  return page;
}

// Whether the first element matching `css` is there and shown.
export async function isShown(driver, css) {
  const found = await driver.findElements(By.css(css));
  return found.length > 0 && (await found[0].isDisplayed());
}

// Resizes the window and waits until the page has the new width.
export async function resizeTo(driver, { width, height }) {
  await driver.manage().window().setRect({ width, height });
  await waitFor(async () => (await pageOf(driver).innerSize())[0] === width, { what: `a ${width} px wide window` });
}

// The two window sizes every screen is looked at in.
export const WIDE = { width: 1280, height: 840 };
export const NARROW = { width: 420, height: 800 };

// Screenshots `name`-wide and `name`-narrow; the window ends wide again.
export async function shotsAtBothWidths(driver, name) {
  await resizeTo(driver, WIDE);
  await screenshot(driver, `${name}-wide`);
  await resizeTo(driver, NARROW);
  await screenshot(driver, `${name}-narrow`);
  await resizeTo(driver, WIDE);
}

// Clicks `element` once the screen has stopped moving it. Parts of a screen
// that load after it is drawn push what is below them down; a click aimed
// before that lands where the element used to be.
export async function clickWhenSettled(driver, element, what = 'the element') {
  const place = () => driver.executeScript(
    `arguments[0].scrollIntoView({ block: 'center' });
     const r = arguments[0].getBoundingClientRect();
     return r.top + ',' + r.left;`, element);
  let last = await place();
  await waitFor(async () => {
    const now = await place();
    const settled = now === last;
    last = now;
    return settled;
  }, { what: `${what} to stay in place`, intervalMs: 150 });
  await element.click();
}
