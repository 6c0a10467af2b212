/* A layer's _scalbnf that hands the work to a function of another library
   than the C library, which a layer may not need. */
float layer_helper(float x, int n);

float _scalbnf(float x, int n) { return layer_helper(x, n); }
