// Menu management and offers in Debian's Chromium against the real program: an
// add-on group made in Settings, a category and an item with two sizes linked
// to it, the item sold at the counter at its size's price with the add-on, and
// a coupon made in Settings applied on a bill.
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, counterPage, focusSettled, launchBrowser, ownerPin, pageAddress, shots, screenSmallTapTargets, startProgram, stepRunner } from './harness.mjs';

const program = await startProgram();
const { call } = program;
const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('menu');

try {
  const { page, pageErrors, typePin } = await counterPage(browser);
  setPage(page);
  const header = page.getByRole('banner');
  const dialog = (name) => page.getByRole('dialog', { name });
  const toasts = page.getByRole('status').and(page.locator('[aria-live="polite"]'));
  const toast = (words) => toasts.getByText(words).first().waitFor();
  const noProblems = async (where) => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', `${where}:\n${problems}`);
  };
  /** A screenshot once the toasts of the steps before are gone (they would cover it). */
  const shoot = async (name, fullPage = false) => {
    await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 });
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, name), fullPage });
  };
  const open = async (more, name, heading) => {
    // The "More" button takes the name of the page it shows; from the floor it is "More".
    await header.getByRole('button', { name: more === 'More' ? 'Tables' : 'टेबल्स' }).click();
    await header.getByRole('button', { name: more }).click();
    await page.getByRole('menuitem', { name }).click();
    await page.getByRole('heading', { name: heading, level: 1 }).waitFor();
  };
  const categories = page.getByRole('navigation', { name: 'Categories' });
  const itemRow = (name) => page.getByRole('row').filter({ has: page.getByText(name, { exact: true }) });

  await step('the owner logs in and makes an add-on group with an option in Settings', async () => {
    await page.goto(url);
    await page.getByText('enter your PIN').waitFor();
    await typePin(ownerPin);
    await header.waitFor();
    await open('More', 'Settings', 'Settings');
    await page.getByRole('tab', { name: 'Add-ons' }).click();
    await page.getByRole('button', { name: 'Add group' }).click();
    const group = dialog('New add-on group');
    await group.getByRole('textbox', { name: 'Group name' }).fill('Chutneys');
    await group.getByRole('spinbutton', { name: 'Can pick at most' }).fill('2');
    await group.getByRole('button', { name: 'Save' }).click();
    await group.waitFor({ state: 'detached' });
    const card = page.getByRole('region', { name: 'Chutneys' });
    await card.getByText('optional · max 2').waitFor();
    await card.getByRole('button', { name: 'Add option' }).click();
    const option = dialog('New option');
    await option.getByRole('textbox', { name: 'Name' }).fill('Green Chutney');
    // A price the program refuses keeps the dialog open and shows its sentence.
    await option.getByRole('spinbutton', { name: 'Price (₹)' }).fill('1000001');
    await option.getByRole('button', { name: 'Save' }).click();
    await toast('The add-on price must be from ₹0 to ₹10,00,000.');
    await option.getByRole('spinbutton', { name: 'Price (₹)' }).fill('15');
    await option.getByRole('button', { name: 'Save' }).click();
    await option.waitFor({ state: 'detached' });
    await card.getByRole('button', { name: /Green Chutney.*₹15\.00/ }).waitFor();
    await noProblems('the add-ons tab');
    await shoot('menu-addons-en.png');
  });

  await step('a new category shows in the category list', async () => {
    await open('More', 'Menu', 'Menu');
    await page.getByRole('button', { name: 'New category' }).click();
    const box = dialog('New category');
    assert(await box.getByRole('textbox', { name: 'Name' }).evaluate((el) => el === document.activeElement), 'the name has the focus');
    assert(await box.getByRole('button', { name: 'Save' }).isDisabled(), 'a blank category cannot be saved');
    await box.getByRole('textbox', { name: 'Name' }).fill('  Chaat  ');
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
    await toast('Category saved');
    await categories.getByRole('button', { name: /^Chaat\s*0$/ }).click();
    await page.getByText('No items').waitFor();
  });

  await step('an item with two sizes and the add-on group is saved at its smaller price', async () => {
    await page.keyboard.press('Alt+KeyN');
    const box = dialog('New item');
    await box.getByRole('textbox', { name: 'Item name' }).fill('Dahi Puri');
    await box.getByRole('textbox', { name: 'Short code' }).fill('dp');
    assert((await box.getByRole('combobox', { name: 'Category' }).locator('option:checked').textContent()) === 'Chaat', 'the shown category is chosen');
    await box.getByRole('spinbutton', { name: 'Price (₹)' }).fill('90');
    await box.getByRole('switch', { name: 'Variants (sizes / portions)' }).click();
    assert((await box.getByRole('textbox', { name: 'Variant name 2' }).inputValue()) === 'Full', 'Full comes second');
    assert((await box.getByRole('spinbutton', { name: 'Price (₹) of variant 2' }).inputValue()) === '90', 'Full keeps the single price');
    assert(await box.getByRole('button', { name: 'Save' }).isDisabled(), 'Half has no price yet');
    await box.getByRole('textbox', { name: 'Variant name 2' }).fill('half ');
    await box.getByRole('spinbutton', { name: 'Price (₹) of variant 1' }).fill('55');
    await box.getByText('Each variant needs a unique name and a price.').waitFor();
    await box.getByRole('textbox', { name: 'Variant name 2' }).fill('Full');
    await box.getByRole('button', { name: '+ Chutneys' }).click();
    await box.getByRole('button', { name: '✓ Chutneys', pressed: true }).waitFor();
    await noProblems('the item dialog');
    await shoot('menu-item-dialog-en.png');
    await box.getByRole('spinbutton', { name: 'Price (₹) of variant 1' }).fill('1000001');
    await box.getByRole('button', { name: 'Save' }).click();
    await toast('Size 1: The size price must be from ₹0 to ₹10,00,000.');
    await box.getByRole('spinbutton', { name: 'Price (₹) of variant 1' }).fill('55');
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
    await itemRow('Dahi Puri').getByText('55.00 / 90.00').waitFor();
    await itemRow('Dahi Puri').getByText('Half / Full').waitFor();
    const item = (await call('list_items')).find((i) => i.name === 'Dahi Puri');
    const groups = await call('crud_list', { table: 'addon_groups' });
    assert(item.price === 5500 && item.shortCode === 'DP', `stored at the smaller price: ${JSON.stringify(item)}`);
    assert(item.variants.map((v) => `${v.name}:${v.price}`).join(',') === 'Half:5500,Full:9000', 'both sizes stored');
    assert(JSON.stringify(item.addonGroupIds) === JSON.stringify(groups.filter((g) => g.name === 'Chutneys').map((g) => g.id)), 'the group is linked');
  });

  await step('the search finds an item by its short code in the other case; the star marks it special', async () => {
    await categories.getByRole('button', { name: /^All Items/ }).click();
    await page.getByRole('searchbox', { name: 'Search items' }).fill('dp');
    assert((await page.getByRole('row').count()) === 2, 'only Dahi Puri is listed under the heading row');
    await itemRow('Dahi Puri').getByRole('button', { name: "Today's Special: Dahi Puri" }).click();
    await itemRow('Dahi Puri').getByRole('button', { name: "Today's Special: Dahi Puri", pressed: true }).waitFor();
    await page.getByRole('searchbox', { name: 'Search items' }).fill('');
    await noProblems('the menu screen');
    await shoot('menu-en.png', true);
  });

  await step('a coupon is made in Settings; a window past midnight is refused with its reason', async () => {
    await open('More', 'Settings', 'Settings');
    await page.getByRole('tab', { name: 'Billing & offers' }).click();
    await page.getByRole('button', { name: 'Add offer' }).click();
    const box = dialog('New offer');
    await box.getByRole('textbox', { name: 'Code' }).fill('chaat20');
    assert((await box.getByRole('textbox', { name: 'Code' }).inputValue()) === 'CHAAT20', 'upper-cased while typing');
    await box.getByRole('spinbutton', { name: 'Value' }).fill('120');
    await box.getByText('A discount cannot be more than 100%.').waitFor();
    await box.getByRole('spinbutton', { name: 'Value' }).fill('20');
    await box.getByLabel('From time').fill('22:00');
    await box.getByLabel('To time').fill('02:00');
    await box.getByText(/^The end time must be after the start time/).waitFor();
    assert(await box.getByRole('button', { name: 'Save' }).isDisabled(), 'a window past midnight is not saved');
    await box.getByLabel('From time').fill('');
    await box.getByLabel('To time').fill('');
    for (const day of ['Sun', 'Mon', 'Wed']) await box.getByRole('button', { name: day, exact: true }).click();
    for (const day of ['Sun', 'Mon', 'Wed']) await box.getByRole('button', { name: day, exact: true }).click();
    await noProblems('the offer dialog');
    await shoot('menu-offer-dialog-en.png');
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
    await toast('Offer saved');
    await page.getByRole('row').filter({ hasText: 'CHAAT20' }).getByText('Coupon code').waitFor();
    const [coupon] = await call('crud_list', { table: 'coupons' });
    assert(coupon.code === 'CHAAT20' && Number(coupon.value) === 20 && coupon.kind === 'percent' && coupon.days === '', JSON.stringify(coupon));
  });

  await step('at the counter the item sells at its size with the add-on, and the coupon comes off the bill', async () => {
    await header.getByRole('button', { name: 'Tables' }).click();
    await page.getByRole('button', { name: 'Pick Up', exact: true }).click();
    const search = page.getByRole('textbox', { name: 'Search the menu' });
    await search.fill('dahi');
    await search.press('Enter');
    const picker = dialog(/Dahi Puri/);
    await picker.getByText('₹55.00').waitFor();
    await picker.getByText('₹90.00').waitFor();
    await picker.getByRole('button', { name: /Full/ }).click();
    await picker.getByRole('button', { name: /Green Chutney/ }).click();
    await picker.getByRole('button', { name: 'Add item' }).click();
    await picker.waitFor({ state: 'detached' });
    await page.getByRole('textbox', { name: /Dahi Puri \(Full\)/ }).waitFor();
    // 90 + 15 = 105; 20% off is 21.
    await page.getByRole('button', { name: 'Discount' }).click();
    const discount = dialog('Discount / offer');
    await focusSettled(discount);
    await discount.getByRole('textbox', { name: 'Coupon code' }).fill('chaat20');
    await discount.getByRole('button', { name: 'Apply', exact: true }).click();
    await discount.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: /Offer CHAAT20/ }).waitFor();
    await page.getByText('-₹21.00').waitFor();
    await shoot('menu-bill-en.png');
  });

  await step('in Marathi, the menu, its item dialog, the add-ons tab and the offer dialog read in Marathi', async () => {
    await page.keyboard.press('Escape');
    await header.getByRole('button', { name: /Owner/ }).click();
    await page.getByRole('menu').getByRole('button', { name: 'मराठी' }).click();
    await header.getByRole('button', { name: 'अधिक' }).waitFor();
    await open('अधिक', 'मेनू', 'मेनू');
    await page.getByRole('region', { name: 'मेनूतील पदार्थ' }).getByText('Dahi Puri').waitFor();
    await shoot('menu-mr.png', true);
    await itemRow('Dahi Puri').getByRole('button', { name: 'Dahi Puri बदला' }).click();
    const item = dialog('पदार्थ बदला');
    await item.getByRole('button', { name: '✓ Chutneys' }).waitFor();
    await noProblems('the item dialog in Marathi');
    await shoot('menu-item-dialog-mr.png');
    await page.keyboard.press('Escape');
    await item.waitFor({ state: 'detached' });
    await open('अधिक', 'सेटिंग्ज', 'सेटिंग्ज');
    await page.getByRole('tab', { name: 'ॲड-ऑन' }).click();
    await page.getByRole('region', { name: 'Chutneys' }).getByText('ऐच्छिक · जास्तीत जास्त 2').waitFor();
    await shoot('menu-addons-mr.png');
    await page.getByRole('tab', { name: 'बिलिंग आणि ऑफर्स' }).click();
    await page.getByRole('row').filter({ hasText: 'CHAAT20' }).click();
    const offer = dialog('ऑफर बदला');
    await offer.getByRole('button', { name: 'खोडा' }).waitFor();
    await offer.getByLabel('या वेळेपासून').fill('18:00');
    await offer.getByText('दोन्ही वेळा द्या, किंवा दिवसभरासाठी दोन्ही रिकाम्या ठेवा.').waitFor();
    await shoot('menu-offer-dialog-mr.png');
    await page.keyboard.press('Escape');
    await open('अधिक', 'मेनू', 'मेनू');
    await page.setViewportSize({ width: 360, height: 740 });
    await page.waitForTimeout(150);
    await shoot('menu-phone-mr.png', true);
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

process.exit(finish('menu'));
