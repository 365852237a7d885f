import { fileURLToPath } from 'node:url';
import { resolve, dirname, join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { checkPages, checkStyles, checkText, classCollisions, checkTree, importCycles, rawColours, unprefixedClasses } from './lint-rules.mjs';

const src = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'src');
const phonePages = resolve(src, '..', '..', 'src', 'lan', 'pages');

describe('page source rules', () => {
  it('the page has no markup-from-text or code-from-text APIs and keeps its import direction', () => {
    expect(checkTree(src)).toEqual([]);
  });

  it('no class is styled by two features, and base classes stay common', () => {
    expect(checkStyles(src)).toEqual([]);
    const sheets = [
      ['styles.css', '.btn { min-height: 44px; }'],
      ['features/billing/menu.css', '.menu-chip { padding: 4px; }\n.billing-tools .btn { gap: 4px; }'],
      ['features/menu/menu.css', '/* chips */ .menu-chips .menu-chip, .x { cursor: pointer; }\n.menu-tools .btn { gap: 8px; }'],
    ];
    expect(classCollisions(sheets)).toEqual(['.menu-chip is styled by features billing, menu']);
  });

  const base = ['styles.css', '.btn { min-height: 44px; }\n.dialog { padding: 0; }\n.menu-item { gap: 4px; }'];
  it.each([
    ['features/billing/billing.css', '.bill { display: flex; }\n.bill-cart-line.bill-cart-line-on:hover { gap: 0; }'],
    ['features/billing/billing.css', '.bill-cart-actions .btn kbd, .bill-cart .btn { gap: 0; }\n.btn.bill-pick { gap: 0; }'],
    ['features/billing/billing.css', '@media (max-width: 900px) {\n  .bill-cart > .btn { gap: 0; }\n}\n/* .cart-line */'],
    ['features/inventory/inventory.css', '.dialog .inventory-icon { color: var(--muted); }'],
  ])('a feature sheet may name its own prefixed classes and restyle a base class under them: %s', (path, css) => {
    expect(unprefixedClasses([base, [path, css]])).toEqual([]);
  });

  it.each([
    ['features/billing/billing.css', '.bill-cart { gap: 0; }\n.cart-line { gap: 0; }', "features/billing/billing.css:2: .cart-line lacks the feature's prefix bill-"],
    ['features/billing/billing.css', '.billing { gap: 0; }', "features/billing/billing.css:1: .billing lacks the feature's prefix bill-"],
    ['features/billing/billing.css', '.bill-cart .cart-line { gap: 0; }', "features/billing/billing.css:1: .cart-line lacks the feature's prefix bill-"],
    ['features/billing/billing.css', '.bill-cart,\n.pay-mode:hover { gap: 0; }', "features/billing/billing.css:2: .pay-mode lacks the feature's prefix bill-"],
    ['features/billing/billing.css', '.btn { gap: 0; }', 'features/billing/billing.css:1: base class .btn is restyled bare; start the selector with a .bill- class'],
    ['features/billing/billing.css', '.dialog .btn { gap: 0; }', 'features/billing/billing.css:1: base class .btn is restyled bare; start the selector with a .bill- class'],
    ['features/menu/menu.css', '.menu-item { gap: 0; }', 'features/menu/menu.css:1: base class .menu-item is restyled bare; start the selector with a .menu- class'],
    ['features/nowhere/nowhere.css', '.nowhere { gap: 0; }', 'features/nowhere/nowhere.css: feature nowhere has no class prefix in kFeaturePrefixes'],
  ])('refuses a class without the feature prefix, or a base class restyled bare: %s %s', (path, css, want) => {
    expect(unprefixedClasses([base, [path, css]])).toEqual([want]);
  });

  it.each([
    ['.a { color: #b91c1c; }', '#b91c1c'],
    ['.a { background: #FFF; }', '#FFF'],
    ['.a {\n  box-shadow: 0 1px 2px rgba(16, 24, 40, 0.04);\n}', 'rgba('],
    ['.a { border: 1px solid hsl(0 0% 80%); }', 'hsl('],
    ['.a { color: var(--text, #111); }', '#111'],
    ['.a { outline-color: white; }', 'white'],
    ['.a { --kot-colour: #38bdf8; }', '#38bdf8'],
  ])('refuses a raw colour outside the token block: %s', (css, colour) => {
    expect(rawColours([['features/x/x.css', css]]).join('\n')).toContain(`raw colour ${colour}`);
  });

  it('allows colours in the token block, tokens mixed with transparency, and look-alikes in selectors', () => {
    const styles = ':root {\n  --brand: #d7262f;\n  --white: #fff;\n}\n#root, .white-card:hover { color: var(--ink); }';
    const feature = '.a { background: color-mix(in srgb, var(--white) 15%, transparent); border-color: currentColor; }\n'
      + '/* was #fafafb */ .b { color: inherit; background: transparent; font-family: var(--font); }';
    expect(rawColours([['styles.css', styles], ['features/x/x.css', feature]])).toEqual([]);
    expect(rawColours([['features/x/x.css', ':root { --brand: #d7262f; }']])).toEqual(['features/x/x.css:1: raw colour #d7262f; use a token from styles.css']);
  });

  it('the phone pages, inline scripts included, build no markup from text', () => {
    expect(checkPages(phonePages)).toEqual([]);
    expect(checkText(phonePages, join(phonePages, 'x.html'), "<script>root.innerHTML = '<b>' + name;</script>").join('\n'))
      .toContain('innerHTML');
  });

  it.each([
    ['el.innerHTML = note;', 'innerHTML'],
    ['<div dangerouslySetInnerHTML={{ __html: name }} />', 'dangerouslySetInnerHTML'],
    ['node.insertAdjacentHTML("beforeend", text)', 'insertAdjacentHTML'],
    ['document.write(x)', 'document.write'],
    ['const v = eval(text);', 'eval'],
    ['const f = new Function("a", body);', 'new Function'],
    ["setTimeout('run()', 10)", 'timer'],
  ])('refuses %s', (line, word) => {
    const problems = checkText(src, join(src, 'shared', 'x.ts'), line);
    expect(problems.join('\n')).toContain(word);
  });

  it('allows look-alikes that are not those APIs', () => {
    expect(checkText(src, join(src, 'shared', 'x.ts'), 'const evaluate = retrieval(x); el.textContent = note;')).toEqual([]);
  });

  it.each([
    ['shared', "import { AppShell } from '../app/shell/AppShell';", 'shared must not import from app'],
    ['shared', "import { PinScreen } from '../features/login/PinScreen';", 'shared must not import from features'],
    ['features/login', "import { App } from '../../app/App';", 'features must not import from app'],
    ['features/login', "import { ApprovalBox } from '../approvals/ApprovalBox';", 'feature login must not import from feature approvals'],
  ])('refuses imports against the direction (%s)', (dir, line, want) => {
    const problems = checkText(src, join(src, dir, 'x.tsx'), line);
    expect(problems.join('\n')).toContain(want);
  });

  it('refuses barrel files', () => {
    expect(checkText(src, join(src, 'shared', 'index.ts'), '').join('\n')).toContain('no barrel files');
  });

  it('refuses an import cycle, type-only imports included, and allows a chain', () => {
    const files = (entries) => new Map(entries.map(([name, text]) => [join(src, name), text]));
    const cycle = files([
      ['shared/api.ts', "import type { Bill } from './print/layouts';"],
      ['shared/print/layouts.ts', "import { useSettings } from '../settings';"],
      ['shared/settings.tsx', "import { api } from './api';"],
      ['shared/money.ts', "import { api } from './api';"],
    ]);
    expect(importCycles(src, cycle)).toEqual(['import cycle: shared/api.ts → shared/print/layouts.ts → shared/settings.tsx → shared/api.ts']);
    const chain = files([
      ['features/wizard/SetupWizard.tsx', "import { OwnerStep } from './steps/OwnerStep';"],
      ['features/wizard/steps/OwnerStep.tsx', "import type { WizardEvent } from '../wizard';"],
      ['features/wizard/wizard.ts', "import { api } from '../../shared/api';"],
    ]);
    expect(importCycles(src, chain)).toEqual([]);
  });
});
