// The PC speaker: the bell character's beep, a short square wave, through
// Web Audio. Browsers let a page sound only after the user has pressed a key
// or tapped it, so the audio context is made at the first of those; a beep
// before it is silent.
"use strict";

const PageSpeaker = (() => {
  const FREQUENCY_HZ = 800;
  const SECONDS = 0.15;
  const VOLUME = 0.1; // square waves are loud
  let audio = null;

  function allow() {
    if (!audio) {
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext) return;
      audio = new AudioContext();
    }
    if (audio.state === "suspended") audio.resume().catch(() => {});
  }

  function beep() {
    if (!audio || audio.state !== "running") return;
    const tone = audio.createOscillator();
    tone.type = "square";
    tone.frequency.value = FREQUENCY_HZ;
    const volume = audio.createGain();
    volume.gain.value = VOLUME;
    tone.connect(volume).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + SECONDS);
  }

  for (const kind of ["keydown", "pointerdown"]) addEventListener(kind, allow, { capture: true, passive: true });
  return { beep };
})();
