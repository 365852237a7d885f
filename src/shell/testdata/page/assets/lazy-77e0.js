export const lazy = () => "fixture";
