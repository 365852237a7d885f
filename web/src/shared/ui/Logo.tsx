/** The red mark of Lumvaro. */
export function Logo({ size = 32 }: { size?: number }) {
  return (
    <svg className="logo" width={size} height={size} viewBox="0 0 48 48" role="img" aria-label="Lumvaro">
      <rect width="48" height="48" rx="12" fill="#d7262f" />
      <path d="M15 12v24h18" fill="none" stroke="#fff" strokeWidth="5" strokeLinecap="round" strokeLinejoin="round" />
      <circle cx="32" cy="16" r="4" fill="#fff" />
    </svg>
  );
}
