import { fileURLToPath } from 'node:url';
import { resolve, dirname } from 'node:path';
import { checkTree } from './lint-rules.mjs';

const src = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'src');
const problems = checkTree(src);
for (const problem of problems) console.error(problem);
if (problems.length) {
  console.error(`${problems.length} problem(s)`);
  process.exit(1);
}
console.log('lint: no problems');
