/** Shown while the start sequence runs and while a screen's code loads. */
export function LoadingScreen() {
  return (
    <div className="loading-screen" role="status">
      <div className="brand">
        Tarvenix <span>Pro</span>
      </div>
      <svg className="ring" viewBox="0 0 44 44" aria-hidden="true">
        <circle cx="22" cy="22" r="19" fill="none" stroke="rgba(82,55,124,0.15)" strokeWidth="4" />
        <path d="M22 3 a19 19 0 0 1 19 19" fill="none" stroke="#52377c" strokeWidth="4" strokeLinecap="round" />
      </svg>
      <div className="line">Loading...</div>
    </div>
  );
}
