// Arrow keys move the focus between tiles (tables, items, list rows):
// left/right in document order, up/down to the nearest row above or below.
import { isVisible } from '../../shared/ui/dialogKeys';

const kRowSlack = 4;

export interface Box {
  top: number;
  left: number;
}

/** Index of the tile an arrow leads to from `current`, or null. */
export function nextTile(boxes: readonly Box[], current: number, key: string): number | null {
  if (key === 'ArrowLeft') return current > 0 ? current - 1 : null;
  if (key === 'ArrowRight') return current < boxes.length - 1 ? current + 1 : null;
  if (key !== 'ArrowUp' && key !== 'ArrowDown') return null;
  const here = boxes[current];
  const candidates = boxes
    .map((box, index) => ({ box, index }))
    .filter(({ box }) => (key === 'ArrowUp' ? box.top < here.top - kRowSlack : box.top > here.top + kRowSlack));
  if (candidates.length === 0) return null;
  const distance = (box: Box) => Math.abs(box.top - here.top);
  const nearest = Math.min(...candidates.map(({ box }) => distance(box)));
  const row = candidates.filter(({ box }) => distance(box) <= nearest + kRowSlack);
  row.sort((a, b) => Math.abs(a.box.left - here.left) - Math.abs(b.box.left - here.left));
  return row[0].index;
}

export function visibleTiles(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>('[data-tile]')].filter(isVisible);
}

export function moveBetweenTiles(root: ParentNode, key: string): boolean {
  const tiles = visibleTiles(root);
  if (tiles.length === 0) return false;
  const current = tiles.findIndex((tile) => tile === document.activeElement);
  if (current < 0) {
    tiles[0].focus();
    return true;
  }
  const boxes = tiles.map((tile) => {
    const rect = tile.getBoundingClientRect();
    return { top: rect.top, left: rect.left };
  });
  const next = nextTile(boxes, current, key);
  if (next === null) return false;
  tiles[next].focus();
  tiles[next].scrollIntoView({ block: 'nearest', inline: 'nearest' });
  return true;
}
