// The table setup screen in Debian's Chromium against the real program: two
// areas laid out one table at a time, a table moved between them, the floor
// view showing the result, and an area with a printed bill kept.
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, counterPage, launchBrowser, orderInput, ownerPin, pageAddress, screenSmallTapTargets, shots, startProgram, stepRunner } from './harness.mjs';

const program = await startProgram();
const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('tables');

try {
  const { page, pageErrors, typePin } = await counterPage(browser);
  setPage(page);
  const header = page.getByRole('banner');
  const area = (name) => page.getByRole('region', { name, exact: true });
  const dialog = (name) => page.getByRole('dialog', { name });
  const openSetup = async (more = 'More', setup = 'Table Setup', heading = 'Areas & Tables') => {
    await header.getByRole('button', { name: more }).click();
    await page.getByRole('menuitem', { name: setup }).click();
    await page.getByRole('heading', { name: heading, level: 1 }).waitFor();
  };
  const addArea = async (name, markup) => {
    await page.getByRole('button', { name: 'Add area' }).click();
    const box = dialog('New area');
    await box.getByRole('textbox', { name: 'Area name' }).fill(name);
    if (markup) {
      await box.getByRole('combobox', { name: 'Area pricing' }).selectOption(markup.type);
      await box.getByRole('spinbutton', { name: 'Amount' }).fill(String(markup.value));
    }
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
    await area(name).waitFor();
  };
  const addTable = async (areaName, name, seats) => {
    await area(areaName).getByRole('button', { name: 'Add table' }).click();
    const box = dialog('New table');
    await box.getByRole('textbox', { name: 'Table name' }).fill(name);
    if (seats) await box.getByRole('spinbutton', { name: 'Seats' }).fill(String(seats));
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
  };
  const tile = (areaName, name) => area(areaName).getByRole('button', { name: new RegExp(`^${name}\\b`) });

  await step('the owner opens Table Setup from the More menu', async () => {
    await page.goto(url);
    await page.getByText('enter your PIN').waitFor();
    await typePin(ownerPin);
    await header.waitFor();
    await openSetup();
  });

  await step('an area is added with Alt+N, and its dialog keeps the focus and refuses a blank name', async () => {
    await page.keyboard.press('Alt+KeyN');
    const box = dialog('New area');
    await box.waitFor();
    assert(await box.getByRole('textbox', { name: 'Area name' }).evaluate((el) => el === document.activeElement), 'the name has the focus');
    assert(await box.getByRole('button', { name: 'Save' }).isDisabled(), 'a blank area cannot be saved');
    // Six stops (close, four fields, cancel; Save is off): twice round each way stays inside.
    for (const key of ['Tab', 'Shift+Tab']) {
      for (let i = 0; i < 12; i += 1) {
        await page.keyboard.press(key);
        assert(await box.evaluate((el) => el.contains(document.activeElement)), `${key} left the dialog`);
      }
    }
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
  });

  await step('two areas, one with a flat markup, and their tables', async () => {
    await addArea('Rooftop', { type: 'flat', value: 10 });
    await addArea('Patio');
    await area('Rooftop').getByText('prices +₹10').waitFor();
    assert((await area('Patio').getByText(/^prices/).count()) === 0, 'no badge at menu price');
    await addTable('Rooftop', 'R1');
    await addTable('Rooftop', 'R2', 6);
    await addTable('Patio', 'P1', 2);
    await tile('Rooftop', 'R2').getByText('6 seats').waitFor();
    await area('Rooftop').getByText('2 tables').waitFor();
    await page.screenshot({ path: join(shots, 'tables-en.png'), fullPage: true });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
  });

  await step("a table moved to the other area shows on that area's card", async () => {
    await tile('Rooftop', 'R2').click();
    const box = dialog('Edit table');
    await box.getByRole('combobox', { name: 'Area' }).selectOption({ label: 'Patio' });
    await page.screenshot({ path: join(shots, 'tables-edit-table-en.png') });
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
    await tile('Patio', 'R2').waitFor();
    assert((await tile('Rooftop', 'R2').count()) === 0, 'R2 left Rooftop');
  });

  await step('the floor view shows both areas with their tables', async () => {
    await header.getByRole('button', { name: 'Tables' }).click();
    for (const [areaName, names] of [
      ['Rooftop', ['R1']],
      ['Patio', ['P1', 'R2']],
    ]) {
      const section = page.locator('.floor-area').filter({ has: page.getByRole('heading', { name: areaName, exact: true }) });
      for (const name of names) await section.getByRole('button', { name: new RegExp(`^${name}\\b`) }).waitFor();
    }
  });

  await step("an area's markup reaches the billing screen's prices", async () => {
    const dal = (await program.call('list_items')).find((item) => item.name === 'Dal Tadka');
    const priceOn = async (tableName) => {
      await page.getByRole('button', { name: new RegExp(`^${tableName}(?!\\d)`) }).click();
      const search = page.getByRole('textbox', { name: 'Search the menu' });
      await search.fill('Dal Tadka');
      const price = await page.locator('[data-menu-tile]').filter({ hasText: 'Dal Tadka' }).locator('.bill-menu-tile-price').textContent();
      await search.fill('');
      await page.getByRole('button', { name: /Back to tables/ }).click();
      return price;
    };
    const rupees = (paise) => `₹${(paise / 100).toFixed(2)}`;
    const rooftop = await priceOn('R1');
    assert(rooftop === rupees(dal.price + 1000), `Rooftop (+₹10) sells Dal Tadka at ${rooftop}, not ${rupees(dal.price + 1000)}`);
    const patio = await priceOn('P1');
    assert(patio === rupees(dal.price), `Patio (menu price) sells Dal Tadka at ${patio}`);
  });

  await step('an area whose table holds a printed bill is not deleted', async () => {
    const [tables, items] = await Promise.all([program.call('list_tables'), program.call('list_items')]);
    const table = tables.find((t) => t.name === 'R1');
    const item = items[0];
    assert(item, 'the menu has an item to sell');
    const order = await program.call('save_order', {
      input: orderInput({ tableId: table.id }, [[item, 1]]),
    });
    await program.call('print_bill', { orderId: order.id });
    await openSetup();
    await area('Rooftop').getByRole('button', { name: 'Edit Rooftop' }).click();
    const box = dialog('Edit area');
    await box.getByRole('button', { name: 'Delete' }).click();
    await page.getByText('This area has running tables. Settle them first.').waitFor();
    assert(await box.isVisible(), 'the dialog stays open');
    await page.keyboard.press('Escape');
    await area('Rooftop').waitFor();
  });

  await step('in Marathi, the screen and its dialogs read in Marathi', async () => {
    await header.getByRole('button', { name: 'Tables' }).click();
    await header.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'मराठी' }).click();
    await header.getByRole('button', { name: 'अधिक' }).waitFor();
    await openSetup('अधिक', 'टेबलांची मांडणी', 'विभाग आणि टेबल्स');
    await area('Rooftop').getByText('दर +₹10').waitFor();
    await page.screenshot({ path: join(shots, 'tables-mr.png'), fullPage: true });
    await area('Patio').getByRole('button', { name: 'टेबल जोडा' }).click();
    await dialog('नवे टेबल').getByRole('textbox', { name: 'टेबलचे नाव' }).waitFor();
    await page.screenshot({ path: join(shots, 'tables-new-table-mr.png') });
    await page.keyboard.press('Escape');
    await page.setViewportSize({ width: 360, height: 740 });
    await page.waitForTimeout(150);
    await page.screenshot({ path: join(shots, 'tables-phone-mr.png'), fullPage: true });
    // The screen's own controls; the header's are the shell's.
    const small = await screenSmallTapTargets(page);
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
    await area('Rooftop').getByRole('button', { name: 'Rooftop बदला' }).click();
    await dialog('विभाग बदला').waitFor();
    await page.waitForTimeout(150);
    await page.screenshot({ path: join(shots, 'tables-edit-area-phone-mr.png') });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    await page.keyboard.press('Escape');
  });

  await step('no script errors', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
}

process.exit(finish('tables'));
