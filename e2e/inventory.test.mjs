// The inventory screen in Debian's Chromium against the real program: a stock
// item with its opening stock, a recipe that links it to a dish, a purchase
// that raises the stock, and a sale at the counter that takes it out again.
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, counterPage, launchBrowser, ownerPin, pageAddress, shots, screenSmallTapTargets, startProgram, stepRunner } from './harness.mjs';

const program = await startProgram();
// The counter goes straight back to the floor after the sale: this run is about the stock, not the bill's message.
await program.call('save_settings', { settings: { whatsapp_bill: 'off' } });
const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('inventory');

try {
  const { page, pageErrors, typePin } = await counterPage(browser);
  setPage(page);
  const header = page.getByRole('banner');
  const dialog = (name) => page.getByRole('dialog', { name });
  const toast = (text) => page.getByText(text, { exact: true }).first().waitFor();
  const stockRow = (name) => page.getByRole('row').filter({ has: page.getByRole('button', { name: new RegExp(`${name}$`) }) });
  const milk = async () => (await program.call('list_stock')).find((s) => s.name === 'Milk');
  const openInventory = async (more = 'More', entry = 'Inventory', heading = 'Inventory') => {
    await header.getByRole('button', { name: more }).click();
    await page.getByRole('menuitem', { name: entry }).click();
    await page.getByRole('heading', { name: heading, level: 1 }).waitFor();
  };
  const problemsOn = async (what) => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', `${what}: ${problems}`);
  };
  const shoot = async (name) => {
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, name), fullPage: true });
  };

  await step('the owner opens Inventory from the More menu: no stock yet', async () => {
    await page.goto(url);
    await page.getByText('enter your PIN').waitFor();
    await typePin(ownerPin);
    await header.waitFor();
    await openInventory();
    await page.getByText('Add raw materials (paneer, oil, rice…) to track stock. Link them to menu items in Recipes.').waitFor();
  });

  await step('a stock item added with Alt+N and an opening stock shows its quantity, value and opening move', async () => {
    await page.keyboard.press('Alt+KeyN');
    const box = dialog('New stock item');
    await box.waitFor();
    assert(await box.getByRole('textbox', { name: 'Name' }).evaluate((el) => el === document.activeElement), 'the name has the focus');
    assert(await box.getByRole('button', { name: 'Save' }).isDisabled(), 'a blank name cannot be saved');
    await box.getByRole('textbox', { name: 'Name' }).fill('Milk');
    await box.getByRole('combobox', { name: 'Unit' }).selectOption('ltr');
    await box.getByRole('spinbutton', { name: 'Cost per unit (₹)' }).fill('60');
    await box.getByRole('spinbutton', { name: 'Alert below' }).fill('12');
    await box.getByRole('spinbutton', { name: 'Opening stock' }).fill('10');
    await shoot('inventory-new-item-en.png');
    await problemsOn('the stock item dialog');
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
    await stockRow('Milk').getByText('10 ltr').waitFor();
    const stored = await milk();
    assert(stored.qty === 10 && stored.cost === 6000, `stored ${JSON.stringify(stored)}`);
    // 10 ≤ 12: low, so the tab counts it and the card is highlighted.
    await page.getByRole('tab', { name: 'Stock', exact: true }).filter({ hasText: 'Stock1' }).waitFor();
    await page.getByText('₹600.00').first().waitFor();
    await stockRow('Milk').getByRole('button', { name: 'History of Milk' }).click();
    const history = dialog('Milk · history');
    await history.getByRole('cell', { name: 'Opening stock' }).waitFor();
    await history.getByRole('cell', { name: '+10 ltr' }).waitFor();
    await page.keyboard.press('Escape');
    await history.waitFor({ state: 'detached' });
  });

  await step('a recipe links Sweet Lassi to a quarter litre of milk and shows its food cost', async () => {
    await page.getByRole('tab', { name: 'Recipes' }).click();
    await page.getByRole('searchbox', { name: 'Search menu items…' }).fill('lassi');
    const row = page.getByRole('row').filter({ hasText: 'Sweet Lassi' });
    await row.getByText('Not set').waitFor();
    await row.click();
    const box = dialog('Recipe · Sweet Lassi');
    await box.getByText('No ingredients yet').waitFor();
    await box.getByRole('button', { name: 'Add ingredient' }).click();
    await box.getByRole('combobox', { name: 'Ingredient 1' }).waitFor();
    await box.getByRole('spinbutton', { name: 'Quantity (ltr)' }).fill('0.25');
    // 0.25 × ₹60 = ₹15.
    await box.getByText(/^₹15\.00 of ₹/).waitFor();
    await shoot('inventory-recipe-en.png');
    await problemsOn('the recipe dialog');
    await box.getByRole('button', { name: 'Save recipe' }).click();
    await box.waitFor({ state: 'detached' });
    await toast('Recipe saved');
    await row.getByText('Linked').waitFor();
    await shoot('inventory-recipes-en.png');
  });

  await step('a vendor, and a purchase from it on part credit raises the stock and the cost', async () => {
    await page.getByRole('tab', { name: 'Vendors' }).click();
    await page.getByText('No vendors yet').waitFor();
    await page.getByRole('button', { name: 'Add vendor' }).click();
    const vendor = dialog('New vendor');
    await vendor.getByRole('textbox', { name: 'Name' }).fill('Gokul Dairy');
    await vendor.getByRole('textbox', { name: 'GSTIN' }).fill('27abcde1234f1z5');
    assert((await vendor.getByRole('textbox', { name: 'GSTIN' }).inputValue()) === '27ABCDE1234F1Z5', 'GSTIN upper-cased');
    await vendor.getByRole('button', { name: 'Save' }).click();
    await vendor.waitFor({ state: 'detached' });

    await page.getByRole('tab', { name: 'Purchases' }).click();
    await page.getByText('No purchases in this period').waitFor();
    await page.getByRole('button', { name: 'New purchase' }).click();
    const box = dialog('New purchase');
    assert((await box.getByRole('combobox', { name: 'Vendor' }).inputValue()) !== '', 'the first vendor is chosen');
    assert((await box.getByRole('spinbutton', { name: 'Rate of line 1' }).inputValue()) === '60', 'the rate starts at the last cost');
    assert(await box.getByRole('button', { name: 'Save purchase' }).isDisabled(), 'nothing to save without a quantity');
    await box.getByRole('textbox', { name: 'Vendor bill no' }).fill('GD-77');
    await box.getByRole('spinbutton', { name: 'Quantity of line 1' }).fill('5');
    await box.getByRole('spinbutton', { name: 'Rate of line 1' }).fill('55');
    await box.getByRole('spinbutton', { name: 'Paid now (₹)' }).fill('100');
    await box.getByText('₹275.00').first().waitFor();
    await shoot('inventory-purchase-en.png');
    await problemsOn('the purchase dialog');
    await box.getByRole('button', { name: 'Save purchase' }).click();
    await box.waitFor({ state: 'detached' });
    await toast('Purchase saved, stock updated');
    const row = page.getByRole('row').filter({ hasText: 'GD-77' });
    await row.getByText('₹175.00').waitFor();
    const stored = await milk();
    assert(stored.qty === 15 && stored.cost === 5500, `after the purchase ${JSON.stringify(stored)}`);
    await shoot('inventory-purchases-en.png');
  });

  await step('a later payment clears what is owed to the vendor', async () => {
    const row = page.getByRole('row').filter({ hasText: 'GD-77' });
    await row.getByRole('button', { name: 'Pay ₹175.00' }).click();
    const box = dialog('Pay vendor');
    await box.getByRole('spinbutton', { name: 'Amount (due ₹175.00)' }).fill('200');
    assert(await box.getByRole('button', { name: 'Pay ₹200.00' }).isDisabled(), 'more than the due cannot be paid');
    await box.getByRole('spinbutton', { name: 'Amount (due ₹175.00)' }).fill('175');
    await box.getByRole('button', { name: 'Pay ₹175.00' }).click();
    await box.waitFor({ state: 'detached' });
    await row.getByRole('cell', { name: 'Paid', exact: true }).waitFor();
    await page.getByRole('tab', { name: 'Vendors' }).click();
    const vendor = page.getByRole('row').filter({ hasText: 'Gokul Dairy' });
    await vendor.getByText('₹275.00').waitFor();
    await shoot('inventory-vendors-en.png');
    await problemsOn('the vendors tab');
    await vendor.click();
    const edit = dialog('Edit vendor');
    assert((await edit.getByRole('textbox', { name: 'GSTIN' }).inputValue()) === '27ABCDE1234F1Z5', 'the stored GSTIN is shown');
    // Escape as soon as the dialog shows: it listens from the moment it is drawn, on a busy machine too.
    await page.keyboard.press('Escape');
    await edit.waitFor({ state: 'detached' });
  });

  await step('selling a Sweet Lassi at the counter takes its milk out of stock', async () => {
    await header.getByRole('button', { name: 'Tables' }).click();
    await page.getByRole('button', { name: 'Pick Up', exact: true }).click();
    const search = page.getByRole('textbox', { name: /Search the menu/ });
    await search.fill('sl');
    await search.press('Enter');
    await page.getByRole('textbox', { name: /Quantity of Sweet Lassi/ }).waitFor();
    await page.keyboard.press('F4');
    await page.getByText(/settled/).first().waitFor();
    const stored = await milk();
    assert(stored.qty === 14.75, `after the sale ${stored.qty}`);
    await openInventory();
    await stockRow('Milk').getByText('14.75 ltr').waitFor();
    await stockRow('Milk').getByRole('button', { name: 'History of Milk' }).click();
    const history = dialog('Milk · history');
    await history.getByRole('cell', { name: /^Sale #\d+$/ }).waitFor();
    await history.getByRole('cell', { name: '-0.25 ltr' }).waitFor();
    await history.getByRole('cell', { name: /^Purchase #\d+$/ }).waitFor();
    await shoot('inventory-history-en.png');
    await page.keyboard.press('Escape');
  });

  await step('wastage is taken out with its reason, and the stock screen shows the value', async () => {
    await stockRow('Milk').getByRole('button', { name: 'Adjust stock of Milk' }).click();
    const box = dialog('Adjust Milk');
    await box.getByRole('radio', { name: 'Remove stock', checked: true }).waitFor();
    assert(await box.getByRole('button', { name: 'Save' }).isDisabled(), 'no quantity, no save');
    await box.getByRole('spinbutton', { name: 'Quantity (ltr)' }).fill('0.75');
    await shoot('inventory-adjust-en.png');
    await problemsOn('the adjust dialog');
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
    await stockRow('Milk').getByText('14 ltr').waitFor();
    // 14 × ₹55.
    await page.getByText('₹770.00').first().waitFor();
    await shoot('inventory-stock-en.png');
    await problemsOn('the stock tab');
  });

  await step('in Marathi, each tab reads in Marathi; on a phone the controls stay large', async () => {
    // Inside a page of the More menu, the menu's button carries that page's name.
    await header.getByRole('button', { name: 'Tables' }).click();
    await header.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'मराठी' }).click();
    await header.getByRole('button', { name: 'अधिक' }).waitFor();
    await openInventory('अधिक', 'स्टॉक', 'स्टॉक');
    await page.getByRole('button', { name: 'स्टॉक वस्तू जोडा' }).waitFor();
    await shoot('inventory-stock-mr.png');
    await stockRow('Milk').getByRole('button', { name: 'Milk चा स्टॉक दुरुस्त करा' }).click();
    await dialog('Milk दुरुस्त करा').waitFor();
    await shoot('inventory-adjust-mr.png');
    await page.keyboard.press('Escape');
    await page.getByRole('tab', { name: 'रेसिपी' }).click();
    await page.getByRole('row').filter({ hasText: 'Sweet Lassi' }).click();
    await dialog('रेसिपी · Sweet Lassi').getByText('अन्नाचा खर्च').waitFor();
    await shoot('inventory-recipe-mr.png');
    await page.keyboard.press('Escape');
    await page.getByRole('tab', { name: 'खरेदी' }).click();
    await page.getByRole('button', { name: 'नवी खरेदी' }).click();
    await dialog('नवी खरेदी').waitFor();
    await shoot('inventory-purchase-mr.png');
    await page.keyboard.press('Escape');
    await shoot('inventory-purchases-mr.png');
    await page.getByRole('tab', { name: 'विक्रेते' }).click();
    await shoot('inventory-vendors-mr.png');
    await problemsOn('the vendors tab in Marathi');
    await page.getByRole('tab', { name: /^शिल्लक माल/ }).click();
    await page.setViewportSize({ width: 360, height: 740 });
    await page.waitForTimeout(150);
    await shoot('inventory-phone-mr.png');
    // The screen's own controls; the header's are the shell's.
    const small = await screenSmallTapTargets(page);
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
  });

  await step('no script errors', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
}

process.exit(finish('inventory'));
