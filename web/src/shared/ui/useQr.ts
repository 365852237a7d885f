import QRCode from 'qrcode';
import { useEffect, useState } from 'react';

/**
 * A PNG data address of a QR code with a one-module margin, or null until it
 * is drawn (or when there is nothing to draw). A picture drawn for an earlier
 * text is never shown for a newer one.
 */
export function useQr(text: string | null, width: number): string | null {
  const [drawn, setDrawn] = useState<{ text: string; png: string } | null>(null);
  useEffect(() => {
    if (!text) return;
    let live = true;
    QRCode.toDataURL(text, { margin: 1, width }).then(
      (png) => live && setDrawn({ text, png }),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [text, width]);
  return text && drawn?.text === text ? drawn.png : null;
}
