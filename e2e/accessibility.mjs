// An accessibility check of what a page shows, by axe-core run inside the page.
// The script is handed over through the debugging channel, so the page's own
// content policy stays as strict as the program sends it.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { untilStill } from './harness.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/**
 * The serious and critical violations on the page once it is still, one line
 * each ("" when none): a colour half faded in is not the colour people read.
 */
export async function accessibilityProblems(page) {
  await untilStill(page);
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
 * What on the page would still move for someone who asked for less motion, one
 * line each ("element.class: animation name 0.16s"): every element (and its
 * ::before and ::after) whose style runs an animation or a transition that
 * takes time. Meant for a page opened with reduced motion asked for.
 */
export function motionLeft(page) {
  return page.evaluate(() => {
    const longest = (times) => Math.max(...times.split(',').map((time) => parseFloat(time) * (time.trim().endsWith('ms') ? 0.001 : 1)));
    const name = (element) => [element.tagName.toLowerCase(), ...(element.getAttribute('class') ?? '').trim().split(/\s+/).filter(Boolean)].join('.');
    const moving = [];
    for (const element of document.querySelectorAll('*')) {
      for (const part of ['', '::before', '::after']) {
        const style = getComputedStyle(element, part || null);
        if (style.animationName !== 'none' && longest(style.animationDuration) > 0) {
          moving.push(`${name(element)}${part}: animation ${style.animationName} ${style.animationDuration}`);
        }
        if (style.transitionProperty !== 'none' && longest(style.transitionDuration) > 0) {
          moving.push(`${name(element)}${part}: transition ${style.transitionProperty} ${style.transitionDuration}`);
        }
      }
    }
    return moving;
  });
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
