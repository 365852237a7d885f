// The menu CSV import in Debian's Chromium against the real program: a file a
// spreadsheet saved with semicolons and a byte-order mark merged into the
// menu, then a UTF-16 file that replaces the whole menu once the word is typed
// (a backup holding the old menu is written first), each seen on the billing
// screen; rows over the program's limits shown as problems; a file in an old code page refused with a sentence; the menu
// exported into a Documents folder of the run's own and read back; the format
// help with its template and AI prompt.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, counterPage, launchBrowser, ownerPin, pageAddress, shots, screenSmallTapTargets, startProgram, stepRunner } from './harness.mjs';

const home = mkdtempSync(join(tmpdir(), 'lumvaro-menuimport-home-'));
const exports = join(home, 'Documents', 'Lumvaro Exports');
const program = await startProgram({ HOME: home, XDG_CONFIG_HOME: join(home, '.config') });
const { call } = program;
const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('menuimport');

// An item of the starting menu that the merge gives a new price.
const items = await call('list_items');
const dal = items.find((item) => item.name === 'Dal Tadka');
const dalCategory = (await call('list_categories')).find((category) => category.id === dal.categoryId).name;

const files = mkdtempSync(join(tmpdir(), 'lumvaro-menu-csv-'));
const mergeFile = join(files, 'merge.csv');
writeFileSync(
  mergeFile,
  '\ufeff' +
    [
      'Category;Item Name;Size;Price;Veg;GST %',
      `${dalCategory};Dal Tadka;;Rs. 199/-;veg;5%`,
      'Coolers;Kokum Sharbat;Glass;₹ 45;veg;5',
      'Coolers;Kokum Sharbat;Jug;₹ 160;veg;5',
      'Coolers;Sol Kadhi;;ask;veg;5',
    ].join('\r\n') +
    '\r\n',
);
const replaceFile = join(files, 'replace.csv');
const replaceText = ['category\titem\tsize\tprice\tveg\tgst', 'Breakfast\tMisal Pav\t\t90\tveg\t5', 'Breakfast\tPoha\tHalf\t30\tveg\t5', 'Breakfast\tPoha\tFull\t50\tveg\t5', 'Breakfast\tEgg Bhurji\t\t110\t\t5'].join('\r\n');
writeFileSync(replaceFile, Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(replaceText, 'utf16le')]));
const limitsFile = join(files, 'limits.csv');
writeFileSync(limitsFile, `category,item,price\nCoolers,Royal Falooda,"10,00,001"\nCoolers,${'Kesar '.repeat(20)}Lassi,50\nCoolers,Kulfi,60\n`);
const oldCodePage = join(files, 'old-excel.csv');
writeFileSync(oldCodePage, Buffer.from('category,item,price\nDesserts,Cr\xe8me Br\xfbl\xe9e,220\n', 'latin1'));

try {
  const { page, pageErrors, typePin } = await counterPage(browser);
  setPage(page);
  const header = page.getByRole('banner');
  const dialog = (name) => page.getByRole('dialog', { name });
  const toasts = page.getByRole('status').and(page.locator('[aria-live="polite"]'));
  const openMenu = async (more = 'More', menu = 'Menu') => {
    await header.getByRole('button', { name: more }).click();
    await page.getByRole('menuitem', { name: menu }).click();
    await page.getByRole('heading', { name: menu, level: 1 }).waitFor();
  };
  const choose = async (path, button = 'Import CSV') => {
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByRole('button', { name: button }).click()]);
    await chooser.setFiles(path);
  };
  /** The billing screen's tile for a dish, found with the menu search, and its price text. */
  const billingPrice = async (name) => {
    await header.getByRole('button', { name: /^(Tables|टेबल्स)$/ }).click();
    await page.getByRole('button', { name: /^T1(?!\d)/ }).click();
    const search = page.getByRole('textbox', { name: /Search the menu|मेनूमध्ये शोधा/ });
    await search.fill(name);
    const tile = page.locator('[data-menu-tile]').filter({ hasText: name }).first();
    await tile.waitFor();
    const price = await tile.locator('.bill-menu-tile-price').textContent();
    await search.fill('');
    return price;
  };
  const backToFloor = async () => {
    await page.getByRole('button', { name: /Back to tables/ }).click();
  };

  await step('the owner opens the Menu page from the More menu', async () => {
    await page.goto(url);
    await page.getByText('enter your PIN').waitFor();
    await typePin(ownerPin);
    await header.waitFor();
    await openMenu();
  });

  await step('a semicolon file with a byte-order mark is previewed with its problem row, in merge mode', async () => {
    await choose(mergeFile);
    const box = dialog('Import menu · merge.csv');
    await box.waitFor();
    await box.getByText('2 categories').waitFor();
    await box.getByText('3 items (2 new, 1 already in menu)').waitFor();
    await box.getByText('1 with problems').waitFor();
    await box.getByText('Price "ask" is not a number').waitFor();
    assert(await box.getByRole('radio', { name: /Add new \+ update existing/ }).isChecked(), 'a menu with items starts in merge mode');
    assert(await box.getByRole('checkbox', { name: 'Skip 1 row with problems' }).isChecked(), 'problem rows are skipped at first');
    await box.getByRole('checkbox', { name: 'Skip 1 row with problems' }).uncheck();
    assert(await box.getByRole('button', { name: 'Import 3 rows' }).isDisabled(), 'no import while problem rows are kept');
    await box.getByRole('checkbox', { name: 'Skip 1 row with problems' }).check();
    await page.screenshot({ path: join(shots, 'menuimport-merge-en.png') });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
  });

  await step('the merge adds the new item with its sizes and updates the old one', async () => {
    const box = dialog('Import menu · merge.csv');
    await box.getByRole('button', { name: 'Import 3 rows' }).click();
    await toasts.getByText('1 added · 1 updated · 1 new category').waitFor();
    await box.waitFor({ state: 'detached' });
    const after = await call('list_items');
    assert(after.length === items.length + 1, `one item more: ${after.length}`);
    const kokum = after.find((item) => item.name === 'Kokum Sharbat');
    assert(JSON.stringify(kokum.variants.map((v) => [v.name, v.price])) === '[["Glass",4500],["Jug",16000]]', JSON.stringify(kokum.variants));
    assert(!after.some((item) => item.name === 'Sol Kadhi'), 'the problem row was not sent');
    const dalPrice = await billingPrice('Dal Tadka');
    assert(dalPrice === '₹199.00', `Dal Tadka on the billing screen: ${dalPrice}`);
    const kokumPrice = await billingPrice('Kokum Sharbat');
    assert(kokumPrice === 'from ₹45.00', `Kokum Sharbat on the billing screen: ${kokumPrice}`);
    await backToFloor();
  });

  await step('rows the program would refuse are problems in the preview: a price above ₹10,00,000, a name over 120 characters', async () => {
    await openMenu();
    await choose(limitsFile);
    const box = dialog('Import menu · limits.csv');
    await box.getByText('2 with problems').waitFor();
    await box.getByText('Price is above ₹10,00,000').waitFor();
    await box.getByText('Item name is longer than 120 characters').waitFor();
    await box.getByRole('button', { name: 'Cancel' }).click();
    await box.waitFor({ state: 'detached' });
    await header.getByRole('button', { name: 'Tables' }).click();
  });

  await step('a replacement waits for the word, writes a backup holding the old menu first, and replaces the menu', async () => {
    await openMenu();
    await choose(replaceFile);
    const box = dialog('Import menu · replace.csv');
    await box.getByRole('radio', { name: /Replace whole menu/ }).check();
    await box.getByText(`This removes all ${items.length + 1} current items`, { exact: false }).waitFor();
    const go = box.getByRole('button', { name: 'Import 4 rows' });
    assert(await go.isDisabled(), 'no replacement before the word');
    const word = box.getByRole('textbox', { name: 'Type REPLACE to confirm:' });
    await word.fill('REPLAC');
    assert(await go.isDisabled(), 'no replacement with half the word');
    await word.fill('replace');
    await page.screenshot({ path: join(shots, 'menuimport-replace-en.png') });
    const before = new Set((await call('list_backups')).map((entry) => entry.path));
    await go.click();
    await toasts.getByText('3 added · 1 new category').waitFor();
    const backups = (await call('list_backups')).filter((entry) => !before.has(entry.path));
    assert(backups.length === 1, `one new backup: ${JSON.stringify(backups)}`);
    const kept = execFileSync('sqlite3', [backups[0].path, 'SELECT name FROM items ORDER BY name'], { encoding: 'utf8' });
    assert(kept.includes('Kokum Sharbat') && kept.includes('Dal Tadka'), `the backup holds the old menu: ${kept}`);
    const after = (await call('list_items')).map((item) => item.name).sort();
    assert(JSON.stringify(after) === '["Egg Bhurji","Misal Pav","Poha"]', `the new menu: ${after}`);
  });

  await step('the billing screen sells the new menu', async () => {
    const poha = await billingPrice('Poha');
    assert(poha === 'from ₹30.00', `Poha: ${poha}`);
    const bhurji = page.locator('[data-menu-tile]').filter({ hasText: 'Egg Bhurji' });
    await page.getByRole('textbox', { name: /Search the menu/ }).fill('Bhurji');
    assert(await bhurji.evaluate((el) => el.classList.contains('bill-menu-tile-nonveg')), 'an egg dish without a veg cell is non-veg');
    await page.getByRole('textbox', { name: /Search the menu/ }).fill('');
    await page.locator('[data-menu-tile]').filter({ hasText: 'Misal Pav' }).waitFor();
    const shown = await page.locator('[data-menu-tile] .bill-menu-tile-name').allTextContents();
    assert(JSON.stringify(shown.sort()) === '["Egg Bhurji","Misal Pav","Poha"]', `the billing menu: ${shown}`);
    await page.screenshot({ path: join(shots, 'menuimport-billing-en.png') });
    await backToFloor();
  });

  await step('Export writes menu.csv, which a strict parser reads and the import previews as the same menu', async () => {
    await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 });
    await openMenu();
    await page.getByRole('button', { name: 'Export' }).click();
    await toasts.getByText('Menu saved to Documents/Lumvaro Exports/menu.csv').waitFor();
    const written = join(exports, 'menu.csv');
    const rows = JSON.parse(
      execFileSync('python3', ['-c', 'import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline="", encoding="utf-8-sig"), strict=True))))', written], {
        encoding: 'utf8',
      }),
    );
    const want = [
      ['category', 'item', 'size', 'price', 'veg', 'gst', 'short_code', 'hsn'],
      ['Breakfast', 'Misal Pav', '', '90', 'veg', '5', '', ''],
      ['Breakfast', 'Poha', 'Half', '30', 'veg', '5', '', ''],
      ['Breakfast', 'Poha', 'Full', '50', 'veg', '5', '', ''],
      ['Breakfast', 'Egg Bhurji', '', '110', 'nonveg', '5', '', ''],
    ];
    assert(JSON.stringify(rows) === JSON.stringify(want), `menu.csv: ${JSON.stringify(rows)}`);
    await choose(written);
    const box = dialog('Import menu · menu.csv');
    await box.getByText('3 items (0 new, 3 already in menu)').waitFor();
    await box.getByText('No problems').waitFor();
    await box.getByRole('button', { name: 'Cancel' }).click();
    await box.waitFor({ state: 'detached' });
  });

  await step('the Format dialog shows the template and the AI prompt, saves menu-template.csv and copies the prompt', async () => {
    await page.getByRole('button', { name: 'Format' }).click();
    const box = dialog('Menu CSV format');
    const prompt = box.getByRole('region', { name: 'AI prompt' });
    await prompt.getByText('Read this restaurant menu (image or PDF) and convert it to CSV.', { exact: false }).waitFor();
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    // The export's toast would cover the dialog's buttons in the picture.
    await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 });
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'menuimport-format-en.png') });
    await box.getByRole('button', { name: 'Download template' }).click();
    await toasts.getByText('Template saved to Documents/Lumvaro Exports/menu-template.csv').waitFor();
    const template = readFileSync(join(exports, 'menu-template.csv'), 'utf8').replace(/^\uFEFF/, '');
    const shown = await box.getByRole('region', { name: 'Template' }).textContent();
    assert(template.replace(/\r\n/g, '\n').trimEnd() === shown, `the saved template is the one shown:\n${template}`);
    assert(template.split(/\r?\n/).filter(Boolean).length === 8, `the header and seven rows:\n${template}`);
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(url).origin });
    await box.getByRole('button', { name: 'Copy AI prompt' }).click();
    await toasts.getByText('AI prompt copied').waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert(copied === (await prompt.textContent()), `the copied prompt is the one shown:\n${copied}`);
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
    await header.getByRole('button', { name: 'Tables' }).click();
  });

  await step('in Marathi, a file in an old code page is refused with a sentence, and the preview reads in Marathi', async () => {
    // The English toasts of the steps before would show in the pictures.
    await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 });
    await header.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'मराठी' }).click();
    await header.getByRole('button', { name: 'अधिक' }).waitFor();
    await openMenu('अधिक', 'मेनू');
    await choose(oldCodePage, 'CSV आयात करा');
    const refused = dialog('मेनू आयात · old-excel.csv');
    await refused.getByText('ही फाइल UTF-8 किंवा UTF-16 मधील मजकूर फाइल नाही', { exact: false }).waitFor();
    await page.screenshot({ path: join(shots, 'menuimport-refused-mr.png') });
    await refused.getByRole('button', { name: 'बंद करा' }).last().click();
    await refused.waitFor({ state: 'detached' });
    await choose(mergeFile, 'CSV आयात करा');
    const box = dialog('मेनू आयात · merge.csv');
    await box.getByRole('radio', { name: /संपूर्ण मेनू बदला/ }).check();
    await box.getByRole('textbox', { name: 'खात्रीसाठी REPLACE टाइप करा:' }).waitFor();
    await page.screenshot({ path: join(shots, 'menuimport-merge-mr.png') });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    // The header's controls are the shell's and the dialog's close button the frame's; a
    // radio or check box is pressed through its whole label, which is checked below.
    const small = (await screenSmallTapTargets(page)).filter((line) => !/^(INPUT):/.test(line));
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
    const smallLabels = await box.evaluate((el) =>
      [...el.querySelectorAll('input[type=radio], input[type=checkbox]')]
        .map((input) => input.closest('label').getBoundingClientRect())
        .filter((r) => r.width < 44 || r.height < 44).length,
    );
    assert(smallLabels === 0, `${smallLabels} radio or check box labels under 44 px`);
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
    assert((await call('list_items')).length === 3, 'closing the preview changed nothing');
    await page.getByRole('button', { name: 'फॉरमॅट' }).click();
    const format = dialog('मेनू CSV फॉरमॅट');
    await format.getByRole('button', { name: 'नमुना फाइल डाउनलोड करा' }).waitFor();
    const formatProblems = await accessibilityProblems(page);
    assert(formatProblems === '', formatProblems);
    const smallInFormat = (await screenSmallTapTargets(page)).filter((line) => !/^(INPUT):/.test(line));
    assert(smallInFormat.length === 0, `small tap targets in the format dialog: ${smallInFormat.join(', ')}`);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'menuimport-format-mr.png') });
    await page.keyboard.press('Escape');
    await format.waitFor({ state: 'detached' });
    await page.screenshot({ path: join(shots, 'menuimport-page-mr.png'), fullPage: true });
  });

  await step('no script errors', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
}

process.exit(finish('menuimport'));
