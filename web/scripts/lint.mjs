import { fileURLToPath } from 'node:url';
import { resolve, dirname, join } from 'node:path';
import { checkPages, checkStyles, checkTree } from './lint-rules.mjs';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const problems = [...checkTree(join(web, 'src')), ...checkStyles(join(web, 'src')), ...checkPages(join(web, '..', 'src', 'lan', 'pages'))];
for (const problem of problems) console.error(problem);
if (problems.length) {
  console.error(`${problems.length} problem(s)`);
  process.exit(1);
}
console.log('lint: no problems');
