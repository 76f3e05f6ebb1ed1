// The light tint of a time of day: u_colorAdd, scaled by u_interpolation (0 to 1), is added to every
// covered pixel (the colours are premultiplied, so the tint is weighed by the pixel's alpha); the
// vertex colour (the world's fade) then scales the result.
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float u_interpolation;
uniform vec4 u_colorAdd;

void main() {
    vec4 colour = texture2D(CC_Texture0, v_texCoord);
    vec3 lit = min(colour.rgb + u_colorAdd.rgb * (u_interpolation * colour.a), vec3(1.0));
    gl_FragColor = v_fragmentColor * vec4(lit, colour.a);
}
