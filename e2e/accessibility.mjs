// An accessibility check of what a page shows, by axe-core run inside the page.
// The script is handed over through the debugging channel, so the page's own
// content policy stays as strict as the program sends it.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/** The serious and critical violations on the page now, one line each ("" when none). */
export async function accessibilityProblems(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations
      .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
      .map((violation) => ({
        id: violation.id,
        impact: violation.impact,
        help: violation.help,
        targets: violation.nodes.map((node) => node.target.join(' ')),
      }));
  });
  return violations
    .map((violation) => `${violation.impact} ${violation.id} (${violation.help}): ${violation.targets.join(', ')}`)
    .join('\n');
}

/**
 * Presses Tab, then Shift+Tab, round the dialog twice and checks that the
 * focus never leaves it and reaches exactly the controls named `names`.
 */
export async function focusStaysIn(page, dialog, names) {
  const want = [...names].sort();
  for (const key of ['Tab', 'Shift+Tab']) {
    const reached = new Set();
    for (let i = 0; i < names.length * 2; i += 1) {
      await page.keyboard.press(key);
      const focused = await dialog.evaluate((box) => {
        const active = document.activeElement;
        if (!active || !box.contains(active)) return null;
        return active.getAttribute('aria-label') ?? active.textContent.trim();
      });
      if (focused === null) throw new Error(`${key} took the focus out of the dialog after ${[...reached].join(', ')}`);
      reached.add(focused);
    }
    const got = [...reached].sort();
    if (JSON.stringify(got) !== JSON.stringify(want)) throw new Error(`${key} reached ${got.join(', ')}; expected ${want.join(', ')}`);
  }
}
