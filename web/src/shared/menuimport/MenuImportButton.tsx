import { Upload } from 'lucide-react';
import { useRef, useState, type ReactNode } from 'react';
import { errorText } from '../errors';
import { useT } from '../i18n/language';
import { useToast } from '../ui/toast';
import { Button } from '../ui/controls';
import { decodeMenuFile, type Decoded } from './menuCsv';
import { MenuImportDialog } from './MenuImportDialog';

/** A chosen file's bytes as text, or the sentence that refuses it. */
export function readMenuFile(file: Blob): Promise<Decoded> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(decodeMenuFile(new Uint8Array(reader.result as ArrayBuffer)));
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read.'));
    reader.readAsArrayBuffer(file);
  });
}

/**
 * The hidden chooser of a menu file: `open` shows the file dialog, `input` is
 * placed anywhere on the screen. The chooser is cleared at once, so that the
 * same file can be chosen again after a fix.
 */
export function useMenuFileChooser(onFile: (file: File) => void): { open: () => void; input: ReactNode } {
  const t = useT();
  const chooser = useRef<HTMLInputElement>(null);
  const input = (
    <input
      ref={chooser}
      type="file"
      accept=".csv,text/csv,text/plain"
      hidden
      aria-label={t('Menu CSV file')}
      onChange={(e) => {
        const file = e.currentTarget.files?.[0];
        e.currentTarget.value = '';
        if (file) onFile(file);
      }}
    />
  );
  return { open: () => chooser.current?.click(), input };
}

/**
 * "Import CSV": the file chooser and then the preview dialog. The screen
 * gives the menu's items as they are now and reads the menu again once an
 * import is done.
 */
export function MenuImportButton({ existing, onImported }: { existing: ReadonlyArray<{ name: string }>; onImported: () => void }) {
  const t = useT();
  const toast = useToast();
  const [opened, setOpened] = useState<{ fileName: string; content: Decoded } | null>(null);
  const chooser = useMenuFileChooser((file) => {
    readMenuFile(file).then(
      (content) => setOpened({ fileName: file.name, content }),
      (error) => toast(errorText(error), 'error'),
    );
  });

  return (
    <>
      <Button onClick={chooser.open}>
        <Upload size={16} aria-hidden /> {t('Import CSV')}
      </Button>
      {chooser.input}
      {opened ? (
        <MenuImportDialog
          fileName={opened.fileName}
          content={opened.content}
          existing={existing}
          onClose={() => setOpened(null)}
          onDone={() => {
            setOpened(null);
            onImported();
          }}
        />
      ) : null}
    </>
  );
}
