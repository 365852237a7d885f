// Rules the type checker cannot see.
//
// 1. Never build HTML from text: names, notes and messages come from waiter
//    phones and customers, so no API that parses a string as markup or code.
//    The same holds for the phone pages (src/lan/pages), their inline
//    scripts included.
// 2. Imports go one way: app → features → shared; a feature never reaches
//    into another feature. No barrel (index) files.
// 3. A class that one feature's stylesheet styles is that feature's own: the
//    stylesheets are global, so two features styling one class mix their looks.
//    Only the base classes (styles.css, shared/ and app/ stylesheets) are common.
//    So that two features cannot even come close, every class a feature's sheet
//    names starts with the feature's prefix (kFeaturePrefixes), and a base class
//    is restyled there only under a selector that starts with one of the
//    feature's own classes (`.bill-cart-actions .btn`), never bare.
// 4. No import cycle, type-only imports included: a module in a cycle can be
//    read before its partner has defined anything, and the pair can only be
//    understood (or moved) together.
// 5. Colours come only from the token block at the top of styles.css: a raw
//    colour anywhere else drifts from its look-alikes and from the palette.
//    The paper-only sheets (a printed receipt, the QR menu's table card) keep
//    their fixed inks, because paper does not follow the screen's palette.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, resolve, dirname, sep } from 'node:path';

export const forbidden = [
  { pattern: /\binnerHTML\b/, why: 'innerHTML parses text as markup' },
  { pattern: /\bouterHTML\b/, why: 'outerHTML parses text as markup' },
  { pattern: /\bdangerouslySetInnerHTML\b/, why: 'dangerouslySetInnerHTML parses text as markup' },
  { pattern: /\binsertAdjacentHTML\b/, why: 'insertAdjacentHTML parses text as markup' },
  { pattern: /\bcreateContextualFragment\b/, why: 'createContextualFragment parses text as markup' },
  { pattern: /\bdocument\s*\.\s*write(ln)?\b/, why: 'document.write parses text as markup' },
  { pattern: /\bsrcdoc\b/i, why: 'srcdoc parses text as markup' },
  { pattern: /(^|[^.\w])eval\s*\(/, why: 'eval runs text as code' },
  { pattern: /\bnew\s+Function\s*\(/, why: 'new Function runs text as code' },
  { pattern: /\bset(Timeout|Interval)\s*\(\s*['"`]/, why: 'a timer with a string runs text as code' },
];

export function sourceFiles(root) {
  const out = [];
  for (const entry of readdirSync(root, { withFileTypes: true })) {
    const path = join(root, entry.name);
    if (entry.isDirectory()) out.push(...sourceFiles(path));
    else if (/\.(ts|tsx|js|jsx|mjs)$/.test(entry.name)) out.push(path);
  }
  return out;
}

function layerOf(srcRoot, file) {
  const parts = relative(srcRoot, file).split(sep);
  if (parts[0] === 'features') return { layer: 'features', feature: parts[1] };
  if (parts[0] === 'app' || parts[0] === 'shared') return { layer: parts[0] };
  return { layer: 'entry' };
}

const rank = { shared: 0, features: 1, app: 2, entry: 3 };

/** Problems in one file's text, as "file:line: reason". */
export function checkText(srcRoot, file, text) {
  const problems = [];
  const name = relative(srcRoot, file);
  const lines = text.split('\n');
  lines.forEach((line, i) => {
    for (const rule of forbidden) if (rule.pattern.test(line)) problems.push(`${name}:${i + 1}: ${rule.why}`);
  });
  if (/^index\.(ts|tsx|js)$/.test(file.split(sep).pop()) && dirname(file) !== srcRoot) {
    problems.push(`${name}: no barrel files`);
  }
  const from = layerOf(srcRoot, file);
  const importRe = /(?:import|export)\s[^'"]*?from\s*['"]([^'"]+)['"]|import\s*\(\s*['"]([^'"]+)['"]\s*\)/g;
  for (const match of text.matchAll(importRe)) {
    const specifier = match[1] ?? match[2];
    if (!specifier.startsWith('.')) continue;
    const target = resolve(dirname(file), specifier);
    if (!target.startsWith(srcRoot)) continue;
    const to = layerOf(srcRoot, target);
    const line = text.slice(0, match.index).split('\n').length;
    if (rank[to.layer] > rank[from.layer]) problems.push(`${name}:${line}: ${from.layer} must not import from ${to.layer}`);
    if (from.layer === 'features' && to.layer === 'features' && to.feature !== from.feature) {
      problems.push(`${name}:${line}: feature ${from.feature} must not import from feature ${to.feature}`);
    }
  }
  return problems;
}

export function checkTree(srcRoot) {
  const texts = new Map(sourceFiles(srcRoot).map((file) => [file, readFileSync(file, 'utf8')]));
  return [...[...texts].flatMap(([file, text]) => checkText(srcRoot, file, text)), ...importCycles(srcRoot, texts)];
}

const kImportRe = /(?:import|export)\s[^'"]*?from\s*['"]([^'"]+)['"]|import\s*\(\s*['"]([^'"]+)['"]\s*\)/g;

/** Rule 4 over files given as a map of path to text: one problem per cycle, as "a → b → a". */
export function importCycles(srcRoot, texts) {
  const edges = new Map();
  for (const [file, text] of texts) {
    const targets = [];
    for (const match of text.matchAll(kImportRe)) {
      const specifier = match[1] ?? match[2];
      if (!specifier.startsWith('.')) continue;
      const base = resolve(dirname(file), specifier);
      const target = [base, `${base}.ts`, `${base}.tsx`, `${base}.mjs`, `${base}.js`].find((path) => texts.has(path));
      if (target) targets.push(target);
    }
    edges.set(file, targets);
  }
  // Depth-first walk; a back edge to a file still on the path closes a cycle.
  const done = new Set();
  const path = [];
  const onPath = new Set();
  const cycles = [];
  const visit = (file) => {
    path.push(file);
    onPath.add(file);
    for (const next of edges.get(file) ?? []) {
      if (onPath.has(next)) cycles.push([...path.slice(path.indexOf(next)), next]);
      else if (!done.has(next)) visit(next);
    }
    path.pop();
    onPath.delete(file);
    done.add(file);
  };
  for (const file of [...edges.keys()].sort()) if (!done.has(file)) visit(file);
  return cycles.map((cycle) => `import cycle: ${cycle.map((file) => relative(srcRoot, file)).join(' → ')}`);
}

/** The phone pages: rule 1 over their scripts and the HTML files that carry inline scripts. */
export function checkPages(pagesRoot) {
  return readdirSync(pagesRoot)
    .filter((name) => /\.(html|js|mjs)$/.test(name))
    .map((name) => join(pagesRoot, name))
    .flatMap((file) => checkText(pagesRoot, file, readFileSync(file, 'utf8')));
}

/** The classes a stylesheet styles: those of each selector's last compound. */
function styledClasses(css) {
  const out = new Set();
  const text = css.replace(/\/\*[\s\S]*?\*\//g, '');
  for (const match of text.matchAll(/([^{};]+)\{/g)) {
    if (match[1].trim().startsWith('@')) continue;
    for (const selector of match[1].split(',')) {
      const last = selector.trim().split(/[\s>+~]+/).pop() ?? '';
      for (const cls of last.matchAll(/\.([A-Za-z][\w-]*)/g)) out.add(cls[1]);
    }
  }
  return out;
}

/** Rule 3 over stylesheets given as [path under src, text]. */
export function classCollisions(sheets) {
  const base = new Set();
  const owners = new Map();
  for (const [path, css] of sheets) {
    const parts = path.split(/[\\/]/);
    const classes = styledClasses(css);
    if (parts[0] !== 'features') {
      for (const cls of classes) base.add(cls);
      continue;
    }
    for (const cls of classes) owners.set(cls, new Set([...(owners.get(cls) ?? []), parts[1]]));
  }
  return [...owners]
    .filter(([cls, features]) => features.size > 1 && !base.has(cls))
    .map(([cls, features]) => `.${cls} is styled by features ${[...features].sort().join(', ')}`);
}

// The class prefix of each feature folder's stylesheets: `bill` owns `.bill` and `.bill-…`.
export const kFeaturePrefixes = {
  billing: 'bill',
  customers: 'customers',
  dayclose: 'dc',
  expenses: 'ex',
  feedback: 'lowrating',
  floor: 'floor',
  inventory: 'inventory',
  kitchen: 'kitchen',
  menu: 'menu',
  orders: 'orders',
  reports: 'reports',
  reservations: 'reservations',
  settings: 'settings',
  staff: 'staff',
  support: 'support',
  tables: 'tables',
  update: 'update',
  wizard: 'wizard',
};

/** Rule 3's prefix half over stylesheets given as [path under src, text]: "file:line: reason". */
export function unprefixedClasses(sheets) {
  const base = new Set(sheets.filter(([path]) => path.split(/[\\/]/)[0] !== 'features').flatMap(([, css]) => [...styledClasses(css)]));
  const problems = [];
  for (const [path, css] of sheets) {
    const parts = path.split(/[\\/]/);
    if (parts[0] !== 'features') continue;
    const name = parts.join('/');
    const prefix = kFeaturePrefixes[parts[1]];
    if (!prefix) {
      problems.push(`${name}: feature ${parts[1]} has no class prefix in kFeaturePrefixes`);
      continue;
    }
    const own = (cls) => !base.has(cls) && (cls === prefix || cls.startsWith(`${prefix}-`));
    const text = css.replace(/\/\*[\s\S]*?\*\//g, (comment) => comment.replace(/[^\n]/g, ' '));
    for (const match of text.matchAll(/([^{};]+)\{/g)) {
      if (match[1].trim().startsWith('@')) continue;
      let offset = match.index;
      for (const selector of match[1].split(',')) {
        const line = text.slice(0, offset + selector.search(/\S|$/)).split('\n').length;
        offset += selector.length + 1;
        const compounds = selector.trim().split(/[\s>+~]+/);
        const classesOf = (compound) => [...compound.matchAll(/\.([A-Za-z][\w-]*)/g)].map((m) => m[1]);
        const startsOwn = classesOf(compounds[0]).some(own);
        const last = new Set(classesOf(compounds.at(-1)));
        for (const cls of classesOf(selector)) {
          if (own(cls)) continue;
          if (!base.has(cls)) problems.push(`${name}:${line}: .${cls} lacks the feature's prefix ${prefix}-`);
          else if (last.has(cls) && !startsOwn) problems.push(`${name}:${line}: base class .${cls} is restyled bare; start the selector with a .${prefix}- class`);
        }
      }
    }
  }
  return problems;
}

function styleSheets(root, dir = root) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return styleSheets(root, path);
    return entry.name.endsWith('.css') ? [[relative(root, path), readFileSync(path, 'utf8')]] : [];
  });
}

export function checkStyles(srcRoot) {
  const sheets = styleSheets(srcRoot);
  return [...classCollisions(sheets), ...unprefixedClasses(sheets), ...rawColours(sheets)];
}

// Every CSS named colour; transparent, currentColor and inherit name no colour of their own.
const kNamedColours = `
  aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown burlywood
  cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan darkgoldenrod
  darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid darkred darksalmon
  darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet deeppink deepskyblue dimgray
  dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold goldenrod gray green
  greenyellow grey honeydew hotpink indianred indigo ivory khaki lavender lavenderblush lawngreen lemonchiffon
  lightblue lightcoral lightcyan lightgoldenrodyellow lightgray lightgreen lightgrey lightpink lightsalmon
  lightseagreen lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime limegreen linen magenta
  maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen
  mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive
  olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru
  pink plum powderblue purple rebeccapurple red rosybrown royalblue saddlebrown salmon sandybrown seagreen seashell
  sienna silver skyblue slateblue slategray slategrey snow springgreen steelblue tan teal thistle tomato turquoise
  violet wheat white whitesmoke yellow yellowgreen
`.trim().split(/\s+/);
const kRawColour = new RegExp(
  `#[0-9a-f]{3,8}\\b|\\b(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\\(\\s*[\\d.+-]|(?<![\\w-])(?:${kNamedColours.join('|')})(?![\\w-])`,
  'gi',
);
const kPaperSheets = new Set(['shared/print/print.css', 'shared/qrmenu.css']);

/** Rule 5 over stylesheets given as [path under src, text]: "file:line: raw colour x". */
export function rawColours(sheets) {
  const problems = [];
  for (const [path, css] of sheets) {
    const name = path.split(/[\\/]/).join('/');
    if (kPaperSheets.has(name)) continue;
    const blank = (text) => text.replace(/[^\n]/g, ' ');
    let text = css.replace(/\/\*[\s\S]*?\*\//g, blank);
    if (name === 'styles.css') text = text.replace(/^:root\s*\{[^}]*\}/m, blank);
    // Selectors may hold look-alikes (#root, .red); only what follows a property's colon is a value.
    text = text.replace(/(^|[{};])([^{};]*)(?=\{)/g, (_, before, selector) => before + blank(selector));
    for (const match of text.matchAll(/:[^;{}]*/g)) {
      for (const colour of match[0].matchAll(kRawColour)) {
        const line = text.slice(0, match.index + colour.index).split('\n').length;
        problems.push(`${name}:${line}: raw colour ${colour[0]}; use a token from styles.css`);
      }
    }
  }
  return problems;
}
